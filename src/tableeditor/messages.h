// Every message Tavixed shows goes through here: text, title, icon and a
// fixed button set. Tests install a handler that answers instead of a dialog.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tavix::tableeditor {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo };
enum class MsgAnswer { Ok, Cancel, Yes, No };

// The title of messages that name none: the program's caption.
inline constexpr char ProgramCaption[] = "Table Editor";
inline constexpr char ConfirmTitle[] = "確認";

struct MessageRequest {
    QString text;
    QString detail;  // behind a "詳細" button (the driver's own message); none when empty
    QString title;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    MsgAnswer defaultAnswer = MsgAnswer::Ok;
};

// Shows a modal message box (or asks the installed handler). Closing the box
// without a button answers Cancel, or No where there is no Cancel.
MsgAnswer ShowMessage(QWidget* parent, const MessageRequest& request);
MsgAnswer ShowMessage(QWidget* parent, const QString& text, MsgIcon icon = MsgIcon::None,
                      MsgButtons buttons = MsgButtons::Ok, const QString& title = QString::fromUtf8(ProgramCaption));

using MessageHandler = std::function<MsgAnswer(const MessageRequest&)>;
// Replaces the dialogs; an empty handler restores them. Returns the previous one.
MessageHandler SetMessageHandler(MessageHandler handler);

}  // namespace tavix::tableeditor
