// A copy of the sample installation in a temporary folder, loaded as at
// start-up, with every message answered by the test; and a helper that acts
// on a dialog once its exec() has shown it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "definitions/loader.h"
#include "definitions/settings.h"
#include "document/messagebox.h"

namespace tavix::testing {

inline QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Makes w the active window, so that keys go to its focus widget.
inline void Activate(QWidget* w) {
    w->activateWindow();
    QApplication::setActiveWindow(w);
    if (!QTest::qWaitForWindowActive(w, 1000)) ADD_FAILURE() << "the window did not become active";
    QApplication::processEvents();
}

// The actions of WhenShown still waiting for their dialog.
inline QObject& PendingActions() {
    static QObject* pending = new QObject;
    return *pending;
}

// Calls act with the dialog of type T once it is the active modal window
// (inside its exec()) and matches. A dialog still open after act is closed
// with reject() so a failing test cannot hang; an action whose dialog never
// came fails the test at its end (DropPendingActions).
template <class T>
void WhenShownMatching(std::function<bool(T*)> matches, std::function<void(T*)> act) {
    auto* timer = new QTimer(&PendingActions());
    QObject::connect(timer, &QTimer::timeout, timer, [timer, matches, act] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible() || !matches(w)) return;
        timer->stop();
        timer->deleteLater();
        timer->setParent(nullptr);
        QPointer<T> guard(w);
        Activate(w);
        act(w);
        if (guard && guard->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            guard->reject();
        }
    });
    timer->start(5);
}

template <class T>
void WhenShown(std::function<void(T*)> act) {
    WhenShownMatching<T>([](T*) { return true; }, std::move(act));
}

inline void DropPendingActions() {
    const QList<QTimer*> pending = PendingActions().findChildren<QTimer*>();
    if (!pending.isEmpty()) ADD_FAILURE() << pending.size() << " dialog(s) the test waited for did not come";
    qDeleteAll(pending);
}

// Sends a key to whatever has the focus, as the keyboard would.
inline void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr) << "nothing has the focus";
    if (key == Qt::Key_Enter) {
        // The keypad's Enter, which QTest cannot spell.
        QKeyEvent press(QEvent::KeyPress, key, modifiers | Qt::KeypadModifier, QStringLiteral("\r"));
        QKeyEvent release(QEvent::KeyRelease, key, modifiers | Qt::KeypadModifier, QStringLiteral("\r"));
        QApplication::sendEvent(w, &press);
        if (QWidget* now = QApplication::focusWidget()) QApplication::sendEvent(now, &release);
        return;
    }
    QTest::keyClick(w, static_cast<Qt::Key>(key), modifiers);
}
// Types text into whatever has the focus. QTest spells only Latin-1 keys;
// other characters come as key events carrying their text, as a keyboard
// layout without an input method sends them.
inline void Type(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr) << "nothing has the focus";
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            QTest::keyClick(w, c.toLatin1());
            continue;
        }
        QString one(c);
        if (c.isHighSurrogate() && i + 1 < text.size()) one += text[++i];
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, one);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, one);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

// A double-click at pos of widget. QTest's double-click alone carries one
// press, which item views do not take for a double-click; a click before it
// makes the pair a window system delivers.
inline void DoubleClick(QWidget* widget, const QPoint& pos) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, pos);
}

class SampleInstallation : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef TAVIX_SAMPLE_DIR
        GTEST_SKIP() << "needs the sample installation";
#else
        ASSERT_TRUE(dir_.isValid());
        const QDir sample(QStringLiteral(TAVIX_SAMPLE_DIR));
        for (const QString& name : sample.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(sample.filePath(name), Path(name))) << name.toStdString();
        settings_.ReadAtStartup(dir_.path());
        ASSERT_TRUE(dm_.DataModule1Init(settings_)) << dm_.Report().ErrorText().toStdString();
        SetMessageHandler([this](const MessageRequest& m) {
            messages_ << m;
            return answer_;
        });
#endif
    }
    void TearDown() override {
        DropPendingActions();
        SetMessageHandler({});
    }

    QString Path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    QByteArray Bytes(const QString& name) const { return FileBytes(Path(name)); }
    QStringList Texts() const {
        QStringList t;
        for (const MessageRequest& m : messages_) t << m.text;
        return t;
    }
    // The first column of a query on the system database, row by row.
    QStringList Column(const char* sql) const {
        QStringList values;
        QSqlQuery q(dm_.Db().SystemDb());
        EXPECT_TRUE(q.exec(QString::fromUtf8(sql))) << q.lastError().text().toStdString();
        while (q.next()) values << q.value(0).toString();
        return values;
    }
    // Shows a dialog without exec() and gives it the keyboard.
    static void Show(QWidget* w) {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        Activate(w);
    }

    QTemporaryDir dir_;
    TSettings settings_;
    TDM dm_;
    QList<MessageRequest> messages_;
    MsgAnswer answer_ = MsgAnswer::Ok;
};

}  // namespace tavix::testing
