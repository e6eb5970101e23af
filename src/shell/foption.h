// The options dialog "オプション": the editing and output settings of the
// settings file and the list of print masks, each written only on OK. The
// same dialog with only its "データ ソース" tab serves the data source
// settings (datasourcecommand.h), where OK only reports the check box.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "definitions/maskfile.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavix {

class TSettings;
class TfrmMask;
struct Definitions;

class TfrmOption : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Options, DataSource };

    // settings: read for the controls, written on OK (options mode). defs:
    // the catalogue for the mask dialog, and the masks shown when
    // "MASK.PSF" cannot be read. Both are kept by reference.
    TfrmOption(TSettings& settings, const Definitions& defs, Mode mode = Mode::Options, QWidget* parent = nullptr);

    // After OK in options mode: what the program keeps of the rewritten
    // mask file (TDM::SetMasks takes them).
    std::vector<std::string> MaskHeader() const { return file_.MaskHeader(); }
    std::vector<TMaskClass> Masks() const { return file_.Masks(); }
    // The check box "データソースに接続する".
    bool ConnectChecked() const;

    // The mask dialog used by "追加" and "編集" (owned by this dialog).
    TfrmMask* MaskDialog() const { return mask_; }

    QTabWidget* tabs;
    QRadioButton* rdoDown;   // "下へ移動する"
    QRadioButton* rdoRight;  // "横へ移動する"
    QCheckBox* chkCover;
    QCheckBox* chkSamePage;
    QLineEdit* edtFirstPage;
    QGroupBox* grpRange;  // hidden
    QTreeWidget* lstMask;
    QPushButton* btnAdd;
    QPushButton* btnEdit;
    QPushButton* btnDelete;
    QCheckBox* chkConnect;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    QWidget* MakeEditTab();
    QWidget* MakeOutputTab();
    QWidget* MakeDataSourceTab();
    void FormShow();
    void AddMaskItem(const QString& field, const QString& condition, int line);
    QTreeWidgetItem* SelectedMask() const;
    void UpdateMaskButtons();
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnOkClick();

    TSettings& settings_;
    const Definitions& defs_;
    Mode mode_;
    TMaskFile file_;
    QString maskPath_;
    QButtonGroup* range_;
    TfrmMask* mask_;
};

}  // namespace tavix
