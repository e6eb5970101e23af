// Runs a step once a modal dialog is up (exec() only returns after the step
// has closed it), and types text the way a keyboard does.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace tavix::testing {

inline void WhenShown(QWidget* dialog, std::function<void()> fn) {
    auto* timer = new QTimer(dialog);
    QObject::connect(timer, &QTimer::timeout, dialog, [dialog, timer, fn] {
        if (!dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        fn();
    });
    timer->start(5);
}

// Types text into widget one character a key, as a keyboard (or an input
// method committing each character) would; QTest::keyClicks takes Latin-1 only.
inline void TypeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

}  // namespace tavix::testing
