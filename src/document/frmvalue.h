// The value prompt of template parameters ("入力ダイアログ"): one combo box that
// takes free text and, for a plain parameter name, lists the first field of
// the user database's table or view of that name. Created once, reused.
#pragma once

#include <functional>
#include <QDialog>
#include <QSqlDatabase>

#include "engine/templates.h"

class QComboBox;

namespace tavix {

class TfrmValue : public QDialog, public ParameterPrompt {
    Q_OBJECT
public:
    // userDb gives the database the lists come from at the time of asking.
    explicit TfrmValue(std::function<QSqlDatabase()> userDb, QWidget* parent = nullptr);

    // Asks for one parameter; nullopt abandons the copy (a database error,
    // shown with the engine's message).
    std::optional<std::string> Ask(const std::string& name, bool wasPlainName) override;

    QComboBox* cboValue() const { return cboValue_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cboValueClick();
    void cboValueKeyPress();

    std::function<QSqlDatabase()> userDb_;
    QComboBox* cboValue_;
};

}  // namespace tavix
