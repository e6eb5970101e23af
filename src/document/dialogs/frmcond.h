// "計算式": the formula of one cell or field. "OK" closes only on a formula
// that compiles; otherwise "正しい計算式を入力して下さい。" and the dialog stays.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tavix {

class TfrmCond : public QDialog {
    Q_OBJECT
public:
    // check tells whether a text compiles (FormulaSyntaxOk on the
    // application's formula engine).
    explicit TfrmCond(std::function<bool(const std::string&)> check, QWidget* parent = nullptr);

    // Shows the dialog with the cell's formula; the text on "OK", nothing on "キャンセル".
    std::optional<std::string> Ask(const std::string& current);

    void btnOkClick();

    QLineEdit* edtCond = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    std::function<bool(const std::string&)> check_;
};

}  // namespace tavix
