/*
 * Replaces a Return or Enter press in a watched widget with a Tab press sent to that widget. Only
 * Shift is carried over, so Shift+Enter moves backwards.
 */
#include "shell/enterastab.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace tavix {

void EnterAsTab::Watch(QWidget* control) { control->installEventFilter(this); }

bool EnterAsTab::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->view() && combo->view()->isVisible())
        return false;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, key->modifiers() & Qt::ShiftModifier);
    QCoreApplication::sendEvent(widget, &tab);
    // Swallows the original key, which would otherwise travel on to the dialog and press its
    // default button.
    return true;
}

}  // namespace tavix
