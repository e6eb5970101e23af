/*
 * Builds a message box for the request, runs it modally and maps the pressed button to a
 * MsgAnswer. An installed handler comes first: its return value is the answer and no box is built.
 * Handler and caption are shared by all callers, kept in function-local statics that are created
 * on first use.
 */
#include "document/messagebox.h"

#include <QAbstractButton>
#include <QMessageBox>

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

}  // namespace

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
    QMessageBox box(parent);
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
    // button() gives null for a button the box lacks, so one table serves all three sets. It has
    // to follow setStandardButtons, which creates the buttons.
    for (const auto& t : texts)
        if (QAbstractButton* b = box.button(t.button)) b->setText(QString::fromUtf8(t.text));
    switch (box.exec()) {
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    case QMessageBox::Cancel: return MsgAnswer::Cancel;
    // An Ok box ends up here with Ok; any other unmatched result counts as Cancel.
    default: return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
    }
}

}  // namespace tavix
