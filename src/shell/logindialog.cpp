/*
 * Builds a small modal login form and runs it once. The login passed in supplies the user name to
 * start with and receives both entries on OK; on cancel it is left untouched and the result is
 * false.
 */
#include "shell/logindialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "definitions/database.h"
#include "document/messagebox.h"

namespace tavix {

bool AskLogin(QWidget* parent, const QString& connect, const QString& error, TLogin& login) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("データソースへのログイン"));
    auto* form = new QFormLayout(&dialog);
    // The error goes on a line of its own below the connect text, and an empty one adds no line.
    auto* about = new QLabel(connect + (error.isEmpty() ? QString() : QStringLiteral("\n") + error), &dialog);
    about->setWordWrap(true);
    form->addRow(about);
    auto* user = new QLineEdit(login.User, &dialog);
    auto* password = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("ユーザー名"), user);
    form->addRow(QStringLiteral("パスワード"), password);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(box);
    // The cursor starts in the first field that still needs typing.
    if (login.User.isEmpty()) user->setFocus();
    else password->setFocus();
    if (ExecDialog(dialog) != QDialog::Accepted) return false;
    login.User = user->text();
    login.Password = password->text();
    return true;
}

}  // namespace tavix
