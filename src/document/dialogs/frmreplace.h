// "値の変更": the new value of the selected columns. Created once; the text
// of its last use stays.
#pragma once

#include <optional>
#include <string>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavix {

class TfrmReplace : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReplace(QWidget* parent = nullptr);

    // Shows the dialog with caption in lblColName ("'品名' の変更"); the new value on "OK".
    std::optional<std::string> Ask(const std::string& caption);

    QLabel* lblColName = nullptr;
    QLineEdit* edtReplace = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

}  // namespace tavix
