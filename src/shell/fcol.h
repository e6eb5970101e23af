// The column set manager "表示列グループの管理": the sets of COL in order,
// added and edited through TColItem, deleted after a question. The frame
// closes every document first and reloads the views afterwards.
#pragma once

#include <QDialog>
#include <QList>
#include <QSqlDatabase>

#include "definitions/columnsets.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace tavix {

struct TClassDef;
class TColItem;

class TCol : public QDialog {
    Q_OBJECT
public:
    // systemDb: where COL and COL2 are; classDef: the field list of
    // TColItem. Both kept by reference. Reads the sets at once.
    TCol(const QSqlDatabase& systemDb, const TClassDef& classDef, QWidget* parent = nullptr);

    // Reads the sets again and resets the dialog (no selection).
    void FormShow();
    // True once a set was added, changed or deleted.
    bool Changed() const { return changed_; }
    const QList<TColumnSet>& Sets() const { return sets_; }
    TColItem* ItemDialog() const { return item_; }

    QListWidget* lstGroup;
    QLineEdit* edtName;  // "グループ名:", read-only
    QPushButton* btnAdd;
    QPushButton* btnEdit;
    QPushButton* btnDelete;
    QPushButton* btnRows;   // "行編集(&R)"
    QPushButton* btnClose;  // "閉じる(C)"

private:
    int SelectedRow() const;
    void lstGroupSelect();
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();

    QSqlDatabase db_;
    TColItem* item_;
    QList<TColumnSet> sets_;
    bool changed_ = false;
};

}  // namespace tavix
