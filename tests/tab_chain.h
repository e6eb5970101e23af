// The Tab chain of a window as the keyboard walks it, and where it leaves
// reading order (down a column, columns left to right).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace tavix::testing {

// The widgets Tab visits, from first until it comes back to one already
// visited (at most 64 presses). The window must be active.
inline std::vector<QWidget*> TabChain(QWidget* first) {
    std::vector<QWidget*> chain{first};
    first->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 64; ++i) {
        QWidget* at = QApplication::focusWidget();
        if (!at) break;
        QTest::keyClick(at, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        if (!next || std::find(chain.begin(), chain.end(), next) != chain.end()) break;
        chain.push_back(next);
    }
    return chain;
}

inline std::string WidgetName(const QWidget* w) {
    if (!w) return "none";
    const QString name = w->objectName();
    return (name.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : name).toStdString();
}

// Empty when every step of the chain goes down to a later line, on to the
// right or into the control before; otherwise the first step that goes back up or to the left. The
// step from the last widget back to the first is not looked at.
inline std::string OutOfReadingOrder(const std::vector<QWidget*>& chain) {
    for (size_t i = 1; i < chain.size(); ++i) {
        QWidget* window = chain[i]->window();
        const QRect a(chain[i - 1]->mapTo(window, QPoint(0, 0)), chain[i - 1]->size());
        const QRect b(chain[i]->mapTo(window, QPoint(0, 0)), chain[i]->size());
        const bool down = b.center().y() > a.bottom();
        const bool right = b.left() >= a.right();
        const bool inside = a.contains(b.center());  // into a part of it: a grid's cell editor
        if (!down && !right && !inside) return WidgetName(chain[i - 1]) + " -> " + WidgetName(chain[i]);
    }
    return {};
}

}  // namespace tavix::testing
