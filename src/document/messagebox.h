// Every message the user sees goes through here: the text, an icon and a
// fixed button set. Tests install a handler that answers instead of a dialog.
#pragma once

#include <functional>
#include <QString>

#include "definitions/messageicon.h"

class QDialog;
class QWidget;

namespace tavix {

enum class MsgButtons { Ok, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Yes, No, Cancel };

struct MessageRequest {
    QString text;
    MsgIcon icon = MsgIcon::Information;
    MsgButtons buttons = MsgButtons::Ok;
};

// The parent of every message box and modal dialog: the program's active
// modal window, else its window that stays above the others (the search
// dialogs, the table reference, the preview, any later one; the active one
// first), else fallback's window. A box under such a window would open
// beneath it, out of sight and out of the keyboard's reach.
QWidget* DialogParent(QWidget* fallback);

// Runs a modal dialog under DialogParent of its parent: on top of that
// window, with the keyboard. The dialog's own parent is put back afterwards.
int ExecDialog(QDialog& dialog);

// Shows a modal message box under DialogParent(parent) (or asks the
// installed handler) and returns the answer.
MsgAnswer ShowMessage(QWidget* parent, const QString& text, MsgIcon icon = MsgIcon::Information,
                      MsgButtons buttons = MsgButtons::Ok);

using MessageHandler = std::function<MsgAnswer(const MessageRequest&)>;
// Replaces the dialogs; an empty handler restores them. Returns the previous one.
MessageHandler SetMessageHandler(MessageHandler handler);

// The caption of every message box: the product's name.
void SetMessageCaption(const QString& caption);

}  // namespace tavix
