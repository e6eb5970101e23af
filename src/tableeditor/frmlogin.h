// Asks for the user and password of a data source that refused its stored
// connect text. The password is handed to the driver once and never kept.
#pragma once

#include <QString>

class QWidget;

namespace tavix {
struct TLogin;
}

namespace tavix::tableeditor {

bool AskLogin(QWidget* parent, const QString& connect, const QString& error, TLogin& login);

}  // namespace tavix::tableeditor
