/*
 * Asks the user something in a modal box and returns the answer, or lets an installed handler
 * answer instead. The short ShowMessage only fills a MessageRequest and passes it on, so the
 * handler is consulted in one place. The handler is shared by the whole process and stays until
 * SetMessageHandler replaces it.
 */
#include "tableeditor/messages.h"

#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace tavix::tableeditor {

namespace {

// Created on first use and empty at first, which means real dialogs.
MessageHandler& Handler() {
    static MessageHandler h;
    return h;
}

}  // namespace

MessageHandler SetMessageHandler(MessageHandler handler) {
    MessageHandler old = std::move(Handler());
    Handler() = std::move(handler);
    return old;
}

MsgAnswer ShowMessage(QWidget* parent, const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title) {
    MessageRequest r;
    r.text = text;
    r.title = title;
    r.icon = icon;
    r.buttons = buttons;
    // This form cannot make No the default; a caller that needs it, such as the delete question in
    // frmTable, fills a MessageRequest itself.
    r.defaultAnswer = buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    return ShowMessage(parent, r);
}

MsgAnswer ShowMessage(QWidget* parent, const MessageRequest& request) {
    // The handler sees the request but not the parent, and no box is created.
    if (Handler()) return Handler()(request);
    QMessageBox box(parent);
    box.setWindowTitle(request.title);
    box.setText(request.text);
    if (!request.detail.isEmpty()) box.setDetailedText(request.detail);
    switch (request.icon) {
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    // The captions are set here so that they are Japanese whatever Qt's
    // translations on the machine.
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    // Only the buttons of the chosen set get a pointer; the null ones are relied on below.
    switch (request.buttons) {
    case MsgButtons::Ok:
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setEscapeButton(ok);
        break;
    case MsgButtons::OkCancel:
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
        box.setEscapeButton(cancel);
        break;
    case MsgButtons::YesNo:
        yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
        box.setEscapeButton(no);
        break;
    }
    // A default that is not in the button set is passed over: YesNo with the initial Ok leaves the
    // choice to Qt.
    switch (request.defaultAnswer) {
    case MsgAnswer::Ok: if (ok) box.setDefaultButton(ok); break;
    case MsgAnswer::Cancel: if (cancel) box.setDefaultButton(cancel); break;
    case MsgAnswer::Yes: if (yes) box.setDefaultButton(yes); break;
    case MsgAnswer::No: if (no) box.setDefaultButton(no); break;
    }
    box.exec();
    QAbstractButton* pressed = box.clickedButton();
    // Without the test of pressed, a null pressed would equal the null ok of a YesNo box and
    // answer Ok.
    if (pressed && pressed == ok) return MsgAnswer::Ok;
    if (pressed && pressed == yes) return MsgAnswer::Yes;
    if (pressed && pressed == no) return MsgAnswer::No;
    // The cancel button also ends here, as it is not compared above.
    return request.buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Cancel;
}

}  // namespace tavix::tableeditor
