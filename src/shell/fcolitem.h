// The column set editor "表示列の設定": the group name and the columns of one
// set, each with its title, width and IME mode. "保存" stores the set in COL
// and COL2 (columnsets.h); "キャンセル" writes nothing.
#pragma once

#include <QDialog>
#include <QSqlDatabase>

#include "definitions/columnsets.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavix {

struct TClassDef;

class TColItem : public QDialog {
    Q_OBJECT
public:
    // systemDb: where COL and COL2 are; classDef: the field list. Both kept.
    TColItem(const QSqlDatabase& systemDb, const TClassDef& classDef, QWidget* parent = nullptr);

    // Sets the dialog up for a new set (add mode) or for set (edit mode);
    // then exec() or open(). After OK, Set() is the set as stored.
    void PrepareAdd();
    void PrepareEdit(const TColumnSet& set);
    // Prepare, exec; true after "保存" with set replaced by what was stored.
    bool ExecAdd(TColumnSet& set);
    bool ExecEdit(TColumnSet& set);
    const TColumnSet& Set() const { return set_; }
    bool AddMode() const { return add_; }

    QLineEdit* edtGroup;
    QComboBox* cmbField;
    QLineEdit* edtTitle;
    QLineEdit* edtWidth;
    QComboBox* cmbIme;
    QPushButton* btnAdd;
    QPushButton* btnInsert;
    QPushButton* btnSet;
    QPushButton* btnDelete;
    QTreeWidget* lstItems;
    QPushButton* btnSave;
    QPushButton* btnCancel;

private:
    void FormShow();
    void AddItem(int at, const TColumnSetItem& item);
    void ShowItem(QTreeWidgetItem* item, const TColumnSetItem& value);
    TColumnSetItem ItemOf(const QTreeWidgetItem* item) const;
    void SetButtons(bool itemChosen);
    void lstItemsSelect();
    void cmbFieldActivated(int index);
    bool ReadWidth(int& width);
    bool MakeItem(TColumnSetItem& item, const char* noTitleMessage, bool trim);
    void btnAddClick();
    void btnInsertClick();
    void btnSetClick();
    void btnDeleteClick();
    void btnSaveClick();

    QSqlDatabase db_;
    const TClassDef& classDef_;
    TColumnSet set_;
    bool add_ = false;
};

}  // namespace tavix
