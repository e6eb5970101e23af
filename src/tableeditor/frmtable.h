// frmTable: one table of the data database in a grid, with its data control
// below it and a status line.
#pragma once

#include <QSqlDatabase>
#include <QWidget>

#include "definitions/usertables.h"

class QLabel;

namespace tavix {
class TTableModel;
}

namespace tavix::tableeditor {

class TDataControl;
class TDataGrid;

inline constexpr char TableWindowCaption[] = "Tavix Editor";

class TfrmTable : public QWidget {
    Q_OBJECT
public:
    explicit TfrmTable(QWidget* parent = nullptr);
    ~TfrmTable() override;

    // Opens the table on db and shows it; the window remembers listIndex, its
    // table's position in the chooser's list. False with a message shown
    // when the table cannot be read.
    bool ShowTable(const QSqlDatabase& db, const TUserTable& table, int listIndex);
    int ListIndex() const;
    const TUserTable& Table() const;
    TTableModel* Recordset() const;
    QString StatusText() const;

    TDataGrid* dbgrdTable;
    TDataControl* datTable;
    QLabel* lblStatus;

    // Saves the row holding changes; on refusal shows the database's message
    // and keeps the row. True when nothing is left unsaved.
    bool SaveRow();

signals:
    // The window has closed: its table is no longer open.
    void Unloaded(int listIndex);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool dbgrdTableLeaveRow(int fromRow, int toRow);
    void dbgrdTableEscape();
    void datTableFirstClick();
    void datTablePreviousClick();
    void datTableNextClick();
    void datTableLastClick();
    void datTableAddClick();
    void datTableDeleteClick();
    void datTableRefreshClick();
    bool FormQueryUnload();
    void FormUnload();

    void MoveToRow(int row);
    int CurrentRow() const;
    void ShowStatus(const QString& note = QString());

    TUserTable table_;
    int listIndex_ = -1;
    bool unloaded_ = false;
};

}  // namespace tavix::tableeditor
