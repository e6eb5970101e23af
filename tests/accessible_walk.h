// A window's accessible tree as a screen reader walks it, for the tests that
// every control a person can reach has a name.
#pragma once

#include <QAccessible>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace tavix::testing {

// Every visible, focusable object under top whose name is empty, described
// by class, object name and role. The items of tables, trees and lists are
// their data, not controls, and are not visited.
inline QStringList UnnamedControls(QWidget* top) {
    QStringList out;
    std::vector<QAccessibleInterface*> stack{QAccessible::queryAccessibleInterface(top)};
    while (!stack.empty()) {
        QAccessibleInterface* iface = stack.back();
        stack.pop_back();
        if (!iface || !iface->isValid()) continue;
        const QAccessible::State state = iface->state();
        if (state.invisible) continue;
        const QAccessible::Role role = iface->role();
        if (state.focusable && iface->text(QAccessible::Name).trimmed().isEmpty()) {
            QObject* o = iface->object();
            out << QStringLiteral("%1 '%2' (role %3)")
                       .arg(o ? QString::fromLatin1(o->metaObject()->className()) : QStringLiteral("?"),
                            o ? o->objectName() : QString())
                       .arg(static_cast<int>(role));
        }
        if (role == QAccessible::Table || role == QAccessible::Tree || role == QAccessible::List ||
            role == QAccessible::TreeItem || role == QAccessible::ComboBox || role == QAccessible::PageTabList)
            continue;
        for (int i = 0; i < iface->childCount(); ++i) stack.push_back(iface->child(i));
    }
    return out;
}

}  // namespace tavix::testing
