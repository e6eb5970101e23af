/*
 * Shows the print options and turns the state of the widgets into a page span and a number of
 * copies. Setup must run before the dialog is shown, because the span is clamped to the page count
 * it stores. Clicks on the radio buttons switch the range boxes on and off, OK is refused while
 * the first box of a range is empty, and Choice reads the widgets afterwards, so the dialog object
 * has to outlive its execution.
 */
#include "output/windows/frmprint.h"

#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>

#include "document/messagebox.h"

namespace tavix {

TfrmPrint::TfrmPrint(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("印刷"));
    setFixedSize(300, 190);
    grpOption = new QGroupBox(QStringLiteral("印刷ｵﾌﾟｼｮﾝ"), this);
    grpOption->setGeometry(8, 6, 284, 112);
    rdoAll = new QRadioButton(QStringLiteral("全"), grpOption);
    rdoAll->setGeometry(12, 20, 200, 20);
    rdoCurrent = new QRadioButton(QStringLiteral("現在のページ"), grpOption);
    rdoCurrent->setGeometry(12, 44, 200, 20);
    rdoCurrent->setChecked(true);
    rdoRange = new QRadioButton(QStringLiteral("ページ指定"), grpOption);
    rdoRange->setGeometry(12, 68, 100, 20);
    edtFrom = new QLineEdit(grpOption);
    edtFrom->setGeometry(28, 88, 40, 20);
    lblFrom = new QLabel(QStringLiteral("ページから"), grpOption);
    lblFrom->setGeometry(72, 88, 64, 20);
    edtTo = new QLineEdit(grpOption);
    edtTo->setGeometry(140, 88, 40, 20);
    lblTo = new QLabel(QStringLiteral("ページまで"), grpOption);
    lblTo->setGeometry(184, 88, 64, 20);
    for (QLineEdit* e : {edtFrom, edtTo}) {
        // The validator keeps out letters and numbers above 99999 but lets an empty box or a 0
        // stand as unfinished input, so btnOkClick and Choice have to cope with both.
        e->setValidator(new QIntValidator(1, 99999, e));
        // Set by hand to match the preselected current page, since clicked, which drives rdoClick,
        // is not emitted by setChecked.
        e->setEnabled(false);
    }
    lblCopies = new QLabel(QStringLiteral("印刷部数"), this);
    lblCopies->setGeometry(16, 128, 60, 22);
    spnCopies = new QSpinBox(this);
    spnCopies->setGeometry(80, 128, 48, 22);
    spnCopies->setRange(1, 99);
    spnCopies->setValue(1);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setGeometry(128, 158, 78, 24);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel->setGeometry(212, 158, 78, 24);
    for (QRadioButton* r : {rdoAll, rdoCurrent, rdoRange}) connect(r, &QRadioButton::clicked, this, &TfrmPrint::rdoClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmPrint::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmPrint::Setup(int pageCount, int currentPage) {
    pageCount_ = std::max(1, pageCount);
    // Must follow the line above: the upper bound is the stored count, which is at least 1, and
    // std::clamp needs bounds in order.
    currentPage_ = std::clamp(currentPage, 1, pageCount_);
    rdoAll->setText(QStringLiteral("全") + QString::number(pageCount) + QStringLiteral("ﾍﾟｰｼﾞ"));
    edtFrom->setText(QStringLiteral("1"));
    edtTo->setText(QString::number(pageCount));
}

void TfrmPrint::rdoClick() {
    const bool range = rdoRange->isChecked();
    edtFrom->setEnabled(range);
    edtTo->setEnabled(range);
    // Queued: an arrow key gives the focus to the button it chose after this click.
    if (range) QMetaObject::invokeMethod(edtFrom, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
}

void TfrmPrint::btnOkClick() {
    if (rdoRange->isChecked() && edtFrom->text().trimmed().isEmpty()) {
        ShowMessage(this, QStringLiteral("ﾍﾟｰｼﾞ指定が必要です。"), MsgIcon::Error);
        return;
    }
    accept();
}

PrintChoice TfrmPrint::Choice() const {
    PrintChoice c;
    c.Copies = spnCopies->value();
    if (rdoAll->isChecked()) {
        c.From = 1;
        c.To = pageCount_;
    } else if (rdoCurrent->isChecked()) {
        c.From = c.To = currentPage_;
    } else {
        const int from = edtFrom->text().trimmed().toInt();
        const QString toText = edtTo->text().trimmed();
        // An empty "to" box prints to the end.
        const int to = toText.isEmpty() ? pageCount_ : toText.toInt();
        // Boxes filled in reverse are swapped before clamping: in a report of 10 pages, 8 and 3
        // give 3 to 8, while 5 and 40 give 5 to 10.
        c.From = std::clamp(std::min(from, to), 1, pageCount_);
        c.To = std::clamp(std::max(from, to), 1, pageCount_);
    }
    return c;
}

}  // namespace tavix
