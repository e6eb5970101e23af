#include "document/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace tavix {

namespace {

MessageHandler& Handler() {
    static MessageHandler h;
    return h;
}

QString& Caption() {
    static QString c = QStringLiteral("Tavix");
    return c;
}

// A window that stays above others of the program: on top by its flag, or a
// tool window (above its owner). Lists that never take the keyboard do not count.
bool StaysAbove(const QWidget* w) {
    if (!w || !w->isWindow() || !w->isVisible()) return false;
    const Qt::WindowFlags f = w->windowFlags();
    if (f.testFlag(Qt::WindowDoesNotAcceptFocus) || w->windowType() == Qt::Popup) return false;
    return f.testFlag(Qt::WindowStaysOnTopHint) || w->windowType() == Qt::Tool;
}

// Opens above its parent and takes the keyboard once it shows.
void TakeTheFront(QWidget* w, QWidget* parent) {
    if (StaysAbove(parent)) w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QTimer::singleShot(0, w, [w] {
        w->raise();
        w->activateWindow();
    });
}

}  // namespace

QWidget* DialogParent(QWidget* fallback) {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    QWidget* active = QApplication::activeWindow();
    if (StaysAbove(active)) return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (StaysAbove(w)) return w;
    if (fallback) return fallback->window();
    return active;
}

int ExecDialog(QDialog& dialog) {
    QPointer<QWidget> own = dialog.parentWidget();
    const Qt::WindowFlags flags = dialog.windowFlags();
    QWidget* parent = DialogParent(own);
    const bool moved = parent && parent != own && parent != &dialog;
    if (moved) dialog.setParent(parent, flags);
    TakeTheFront(&dialog, parent);
    QPointer<QDialog> alive = &dialog;
    const int result = dialog.exec();
    if (alive && (moved || dialog.windowFlags() != flags)) dialog.setParent(own, flags);
    return result;
}

MessageHandler SetMessageHandler(MessageHandler handler) {
    MessageHandler old = std::move(Handler());
    // A moved-from std::function is left in an unspecified state, so the slot must be assigned
    // again, even with an empty handler.
    Handler() = std::move(handler);
    return old;
}

void SetMessageCaption(const QString& caption) { Caption() = caption; }

MsgAnswer ShowMessage(QWidget* parent, const QString& text, MsgIcon icon, MsgButtons buttons) {
    if (Handler()) return Handler()(MessageRequest{text, icon, buttons});
    QWidget* over = DialogParent(parent);
    QMessageBox box(over);
    TakeTheFront(&box, over);
    box.setWindowTitle(Caption());
    box.setText(text);
    switch (icon) {
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
    case MsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    // The texts of a Japanese desktop, even where Qt's translations are missing.
    const struct {
        QMessageBox::StandardButton button;
        const char* text;
    } texts[] = {{QMessageBox::Ok, "OK"}, {QMessageBox::Yes, "はい(&Y)"}, {QMessageBox::No, "いいえ(&N)"},
                 {QMessageBox::Cancel, "キャンセル"}};
    for (const auto& t : texts)
        if (QAbstractButton* b = box.button(t.button)) b->setText(QString::fromUtf8(t.text));
    switch (box.exec()) {
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    case QMessageBox::Cancel: return MsgAnswer::Cancel;
    default: return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
    }
}

}  // namespace tavix
