// Asks for the user and password of a data source that refused its stored
// connect text. The password is never stored.
#pragma once

#include <QString>

class QWidget;

namespace tavix {

struct TLogin;

bool AskLogin(QWidget* parent, const QString& connect, const QString& error, TLogin& login);

}  // namespace tavix
