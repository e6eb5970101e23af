/*
 * Builds a modal login dialog in code, shows the connect text with any error below it, and copies
 * the entered user and password back to the caller if OK was pressed.
 */
#include "tableeditor/frmlogin.h"

#include "definitions/database.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tavix::tableeditor {

// Returns false on cancel and leaves login as it was; true means both fields were overwritten,
// possibly with empty text.
bool AskLogin(QWidget* parent, const QString& connect, const QString& error, TLogin& login) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("frmLogin"));
    dialog.setWindowTitle(QStringLiteral("データソースへのログイン"));
    auto* form = new QFormLayout(&dialog);
    auto* about = new QLabel(connect + (error.isEmpty() ? QString() : QStringLiteral("\n") + error), &dialog);
    about->setWordWrap(true);
    form->addRow(about);
    auto* user = new QLineEdit(login.User, &dialog);
    user->setObjectName(QStringLiteral("edtUser"));
    // Starts empty even if login already carries a password.
    auto* password = new QLineEdit(&dialog);
    password->setObjectName(QStringLiteral("edtPassword"));
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("ユーザー名"), user);
    form->addRow(QStringLiteral("パスワード"), password);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), &dialog);
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Focus goes to the first field still to be filled: the password when a user name is already
    // known.
    if (login.User.isEmpty()) user->setFocus();
    else password->setFocus();
    if (dialog.exec() != QDialog::Accepted) return false;
    login.User = user->text();
    login.Password = password->text();
    return true;
}

}  // namespace tavix::tableeditor
