/*
 * Builds the modal rounding dialog and turns the way it closes into a RoundSetting. Each button
 * ends the dialog with its own result code, which Ask reads after ExecDialog together with the
 * checked radio button and the combo index.
 */
#include "document/dialogs/frmfunc.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "document/dialogs/dialogrows.h"
#include "document/messagebox.h"

namespace tavix {

TfrmFunc::TfrmFunc(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("まるめ計算"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    grpRound = new QGroupBox(QStringLiteral("丸めタイプ"), this);
    grpRound->setObjectName("grpRound");
    auto* types = new QVBoxLayout(grpRound);
    const char* names[] = {"四捨五入", "切り捨て", "切り上げ"};
    for (int i = 0; i < 3; ++i) {
        Round[i] = new QRadioButton(QString::fromUtf8(names[i]), grpRound);
        types->addWidget(Round[i]);
    }
    layout->addWidget(grpRound);

    cmbDec = new QComboBox(this);
    cmbDec->setObjectName("cmbDec");
    // The item's index, not its text, goes to RoundingChoice, so the order here is part of the
    // meaning: "0.000001" is 0 and "1" is 6.
    for (const char* item : {"0.000001", "0.00001", "0.0001", "0.001", "0.01", "0.1", "1", "10", "100", "1,000",
                             "10,000", "100,000", "1,000,000"})
        cmbDec->addItem(QString::fromLatin1(item));
    layout->addLayout(CaptionedRow(this, QStringLiteral("丸め位置:"), cmbDec));

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnRelease = new QPushButton(QStringLiteral("解除"), this);
    layout->addLayout(ButtonRow({btnOk, btnCancel, btnRelease}));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // done() closes with a code that differs from Accepted (1) and Rejected (0), so Ask can tell
    // release from cancel.
    connect(btnRelease, &QPushButton::clicked, this, [this] { done(ResultRelease); });
}

int TfrmFunc::RoundIndex() const {
    for (int i = 0; i < 3; ++i)
        if (Round[i]->isChecked()) return i;
    // With no button checked the first type counts.
    return 0;
}

std::optional<RoundSetting> TfrmFunc::Ask() {
    // The widgets keep their state between calls, so each Ask resets both choices.
    Round[0]->setChecked(true);
    cmbDec->setCurrentIndex(RoundPositionDefault);
    Round[0]->setFocus();
    const int result = ExecDialog(*this);
    if (result == QDialog::Accepted) return RoundingChoice(false, RoundIndex(), cmbDec->currentIndex());
    if (result == ResultRelease) return RoundingChoice(true, RoundIndex(), cmbDec->currentIndex());
    return std::nullopt;
}

}  // namespace tavix
