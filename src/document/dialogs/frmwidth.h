// "列幅": the width in pixels of the selected grid columns.
#pragma once

#include <optional>
#include <string>
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tavix {

class TfrmWidth : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWidth(QWidget* parent = nullptr);

    // Shows the dialog with the first column's width; the entered text on "OK".
    std::optional<std::string> Ask(int current);

    QLineEdit* edtWidth = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

}  // namespace tavix
