/*
 * Asks for one value in an editable combo box, optionally filled with choices from the user
 * database. Picking an entry or pressing Enter accepts the dialog, and Ask then returns whatever
 * text the box holds.
 */
#include "document/frmvalue.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "definitions/enginetext.h"
#include "definitions/loader.h"
#include "document/messagebox.h"

namespace tavix {

TfrmValue::TfrmValue(std::function<QSqlDatabase()> userDb, QWidget* parent)
    : QDialog(parent), userDb_(std::move(userDb)) {
    setWindowTitle(QStringLiteral("入力ダイアログ"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    cboValue_ = new QComboBox(this);
    cboValue_->setObjectName("cboValue");
    cboValue_->setEditable(true);
    // Without this, Enter could add typed text to the list.
    cboValue_->setInsertPolicy(QComboBox::NoInsert);
    cboValue_->setMinimumWidth(260);
    layout->addWidget(cboValue_);
    connect(cboValue_, qOverload<int>(&QComboBox::activated), this, &TfrmValue::cboValueClick);
    // Key presses go to whichever widget has the focus, the inner editor or the box itself, so
    // both are watched.
    cboValue_->lineEdit()->installEventFilter(this);
    cboValue_->installEventFilter(this);
}

bool TfrmValue::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            cboValueKeyPress();
            // The key is consumed here and does not travel on to the combo box or the dialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmValue::cboValueClick() { accept(); }

void TfrmValue::cboValueKeyPress() { accept(); }

// Gives nothing only when reading the choices fails, before the dialog is shown; closing it with
// an empty box gives an empty string.
std::optional<std::string> TfrmValue::Ask(const std::string& name, bool wasPlainName) {
    cboValue_->clear();
    cboValue_->setEditText(QString());
    const QString n = ToQString(name);
    setWindowTitle(n + QStringLiteral("入力"));
    if (wasPlainName) {
        std::vector<std::string> choices;
        QString error;
        QSqlDatabase db = userDb_ ? userDb_() : QSqlDatabase();
        if (!ReadParameterChoices(db, n, choices, &error)) {
            ShowMessage(parentWidget(), error, MsgIcon::Error);
            return std::nullopt;
        }
        for (const std::string& c : choices) cboValue_->addItem(ToQString(c));
        // Adding to an empty combo box selects the first item, so the selection and text are
        // cleared again; otherwise closing at once would return the first choice.
        cboValue_->setCurrentIndex(-1);
        cboValue_->setEditText(QString());
    }
    QApplication::processEvents();
    cboValue_->setFocus();
    ExecDialog(*this);
    // However the dialog was closed, the text is the value.
    return ToEngineText(cboValue_->currentText());
}

}  // namespace tavix
