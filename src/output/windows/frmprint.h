// TfrmPrint "印刷": which pages of the previewed report to print, and how
// many copies.
#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tavix {

// The pages chosen, 1-based and inclusive.
struct PrintChoice {
    int From = 1;
    int To = 1;
    int Copies = 1;
};

class TfrmPrint : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrint(QWidget* parent = nullptr);

    // "全" + pageCount + "ﾍﾟｰｼﾞ", the page boxes 1 and pageCount.
    void Setup(int pageCount, int currentPage);
    // The pages the dialog's state names, clamped to the report.
    PrintChoice Choice() const;

    QGroupBox* grpOption;
    QRadioButton* rdoAll;
    QRadioButton* rdoCurrent;
    QRadioButton* rdoRange;
    QLabel* lblFrom;
    QLabel* lblTo;
    QLineEdit* edtFrom;
    QLineEdit* edtTo;
    QLabel* lblCopies;
    QSpinBox* spnCopies;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void rdoClick();
    void btnOkClick();

private:
    int pageCount_ = 1;
    int currentPage_ = 1;
};

}  // namespace tavix
