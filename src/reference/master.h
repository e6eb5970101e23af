// TMaster, the table reference window ("テーブル参照"): the tree of
// reference groups (sysfilter) and the records of the selected group's
// query; a double click or Enter puts the chosen record into the sheet
// shown as a new row. Created once at start-up and kept while hidden.
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

#include <vector>

#include "definitions/reference.h"
#include "reference/mastermodel.h"
#include "reference/referencetarget.h"

class QLabel;
class QPushButton;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavix {

class TDBConnection;

// The node data of a reference group.
struct TRefClass {
    int Id = 0;
    QString QueryText;
    QString GroupName;
    QString FilterValue;
    QString FilterColumn;
};

class TMaster : public QWidget {
    Q_OBJECT
public:
    // db's user database is read whenever a query runs, so a reopened user
    // database is used after the next FormInit.
    explicit TMaster(TDBConnection& db, QWidget* parent = nullptr);
    ~TMaster() override;

    void SetTargetProvider(ReferenceTargetProvider provider) { target_ = std::move(provider); }
    // The databases it reads (the frame edits the groups in the same user database).
    TDBConnection& Connection() const { return db_; }

    // Reloads the group tree and empties the grid (also after the groups
    // were edited or the user database was reopened).
    void FormInit();
    // Shows the window modelessly, on top, and brings it forward.
    void ShowWindow();
    // Lets go of the open query (before the user database is closed or the
    // groups are edited); the grid is empty until a group is selected.
    void CloseQuery();

    // The node data of a tree item (empty for null).
    static TRefClass RefOf(const QTreeWidgetItem* item);
    // The query parts of the selected group: edtTable, Edit1, edtFields.
    const QString& QueryText() const { return edtTable_; }
    const QString& FilterValue() const { return edtFilter_; }
    const QString& FilterColumn() const { return edtFields_; }
    // What dragging and inserting read: the columns and the selected record.
    const std::vector<TDBMaster>& Descriptors() const { return model_->Descriptors(); }
    int SelectedRow() const;
    MasterRecord SelectedRecord() const;
    const TMasterModel* Model() const { return model_; }
    // Pixels of one character of the grid's widths (|font height| - 4).
    int CharUnit() const { return unit_; }
    // The status line: the database's message when a query failed.
    QString StatusText() const;

    QTreeWidget* trvFilter;
    QTableView* grdMaster;
    QPushButton* btnClose;
    QLabel* lblStatus;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetTreeData(QTreeWidgetItem* node);
    void trvFilterChange(QTreeWidgetItem* current);
    void trvFilterExpanding(QTreeWidgetItem* node);
    void BookmarkSet();
    void grdMasterDblClick();
    // A press and a move on a record drag it out: dropped on a document
    // window's tree or grid it becomes a new row there.
    bool grdMasterMouse(QEvent* event);
    void grdMasterStartDrag();
    void btnCloseClick();
    void InsertSelected();

    TDBConnection& db_;
    TMasterModel* model_;
    ReferenceTargetProvider target_;
    QString edtTable_, edtFilter_, edtFields_;
    int unit_ = 8;
    bool placed_ = false;  // placed on the screen at its first show
    bool ready_ = false;  // selection changes run the handler once FormInit is done
    const QTreeWidgetItem* shown_ = nullptr;  // the group whose query the grid holds
    bool dragArmed_ = false;  // the left button went down on a record
    QPoint dragFrom_;
};

}  // namespace tavix
