#include "document/inputedit.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMouseEvent>

#include "definitions/enginetext.h"
#include "definitions/imemode.h"

namespace tavix {

namespace {

// A QPointer turns null when the list is destroyed, so DropDownVisible then answers false without
// a call to clear it.
QPointer<QWidget>& ListWindow() {
    static QPointer<QWidget> list;
    return list;
}

}  // namespace

TInputEdit::TInputEdit(QWidget* parent) : QLineEdit(parent) {}

void TInputEdit::SetDropDownList(QWidget* list) { ListWindow() = list; }
QWidget* TInputEdit::DropDownList() { return ListWindow(); }
bool TInputEdit::DropDownVisible() { return ListWindow() && ListWindow()->isVisible(); }

bool TInputEdit::event(QEvent* e) {
    const QEvent::Type t = e->type();
    if (DropDownVisible()) {
        QWidget* list = ListWindow();
        if (t == QEvent::FocusOut) {
            // The click that took the focus away belongs to the list.
            const QPoint local = list->mapFromGlobal(QCursor::pos());
            QCoreApplication::postEvent(list, new QMouseEvent(QEvent::MouseButtonPress, QPointF(local),
                                                              QPointF(QCursor::pos()), Qt::LeftButton,
                                                              Qt::LeftButton, Qt::NoModifier));
        } else if (t == QEvent::KeyPress || t == QEvent::ShortcutOverride) {
            // Releases stay the editor's: a released Tab still moves on.
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == 0) return QLineEdit::event(e);
            // Esc too: it closes the list, not the editor.
            if (t != QEvent::ShortcutOverride) QCoreApplication::sendEvent(list, k);
            e->accept();
            return true;
        }
    }
    switch (t) {
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        if (OnKeyDown && OnKeyDown(k)) {
            e->accept();
            return true;
        }
        // Tab moves between cells on its release, never to the next control.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            e->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyRelease:
        if (OnKeyUp && OnKeyUp(static_cast<QKeyEvent*>(e))) {
            e->accept();
            return true;
        }
        break;
    case QEvent::FocusIn: {
        const bool r = QLineEdit::event(e);
        // Coming back from a menu or another window is no new visit: what was
        // typed stays.
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        if (OnEnter && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) OnEnter();
        return r;
    }
    case QEvent::FocusOut: {
        const bool r = QLineEdit::event(e);
        // Menus and other programs take the focus only for a while.
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        if (OnExit && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) OnExit();
        return r;
    }
    default: break;
    }
    return QLineEdit::event(e);
}

QString QtInputMask(const std::string& mask) {
    const QString m = ToQString(mask);
    if (m.isEmpty()) return {};
    const QStringList parts = m.split(QLatin1Char(';'));
    const QString body = parts.value(0);
    const QString blank = parts.size() > 2 && !parts[2].isEmpty() ? parts[2].left(1) : QStringLiteral("_");
    QString out;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        switch (c.unicode()) {
        case 'L': out += QLatin1Char('A'); break;
        case 'l': out += QLatin1Char('a'); break;
        case 'A': out += QLatin1Char('N'); break;
        case 'a': out += QLatin1Char('n'); break;
        case 'C': out += QLatin1Char('X'); break;
        case 'c': out += QLatin1Char('x'); break;
        case '0': out += QLatin1Char('9'); break;
        case '9': out += QLatin1Char('0'); break;
        case '#': out += QLatin1Char('#'); break;
        case '>':
        case '<': out += c; break;
        case '!': break;  // trimming of blanks; Qt keeps no such flag
        case '\\':
            if (i + 1 < body.size()) out += QLatin1Char('\\') + body[++i];
            break;
        default:
            // Any letter Qt reads as a mask character is a literal here.
            if (QStringLiteral("AaNnXx90Dd#HhBb><!{}[]\\").contains(c)) out += QLatin1Char('\\');
            out += c;
        }
    }
    return out + QLatin1Char(';') + blank;
}

void ApplyImeMode(QWidget* widget, int mode) {
    if (!widget) return;
    const ImeHints h = ImeModeHints(mode);
    if (!h.Change) return;
    widget->setAttribute(Qt::WA_InputMethodEnabled, h.Enabled);
    widget->setInputMethodHints(h.Hints);
    // The input method queries the focused widget, so without focus there is nothing to update
    // yet.
    if (widget->hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImHints);
}

void CloseInputMethod(QWidget* widget) {
    if (widget && widget->hasFocus()) QGuiApplication::inputMethod()->reset();
}

}  // namespace tavix
