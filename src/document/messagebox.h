// Every message the user sees goes through here: the text, an icon and a
// fixed button set. Tests install a handler that answers instead of a dialog.
#pragma once

#include <functional>
#include <QString>

#include "definitions/messageicon.h"

class QWidget;

namespace tavix {

enum class MsgButtons { Ok, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Yes, No, Cancel };

struct MessageRequest {
    QString text;
    MsgIcon icon = MsgIcon::Information;
    MsgButtons buttons = MsgButtons::Ok;
};

// Shows a modal message box (or asks the installed handler) and returns the answer.
MsgAnswer ShowMessage(QWidget* parent, const QString& text, MsgIcon icon = MsgIcon::Information,
                      MsgButtons buttons = MsgButtons::Ok);

using MessageHandler = std::function<MsgAnswer(const MessageRequest&)>;
// Replaces the dialogs; an empty handler restores them. Returns the previous one.
MessageHandler SetMessageHandler(MessageHandler handler);

// The caption of every message box: the product's name.
void SetMessageCaption(const QString& caption);

}  // namespace tavix
