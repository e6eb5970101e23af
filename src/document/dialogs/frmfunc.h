// "まるめ計算": the rounding type and position of the rounding command. It
// opens on "四捨五入" and "1" whatever the cells hold.
#pragma once

#include <optional>
#include <QDialog>

#include "engine/formatops.h"

class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace tavix {

class TfrmFunc : public QDialog {
    Q_OBJECT
public:
    // The dialog's result for "解除" (the platform's "No").
    static constexpr int ResultRelease = 7;

    explicit TfrmFunc(QWidget* parent = nullptr);

    // Shows the dialog: "OK" gives the chosen type and position, "解除" type
    // "0" with the chosen position, "キャンセル" nothing.
    std::optional<RoundSetting> Ask();

    QGroupBox* grpRound = nullptr;
    QRadioButton* Round[3] = {};
    QComboBox* cmbDec = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnRelease = nullptr;

private:
    int RoundIndex() const;
};

}  // namespace tavix
