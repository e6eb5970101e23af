/*
 * Shows one database table in a grid and makes sure that a changed row is dealt with before the
 * user moves to another row, adds one, reloads or closes. Grid, buttons and window work on the one
 * record set that datTable hands out, which holds at most one pending row as seen here. Leaving a
 * row, adding, refreshing and closing go through SaveRow, and a refused save stops them. Closing
 * runs FormQueryUnload, then FormUnload, which emits Unloaded; unloaded_ keeps that from happening
 * twice.
 */
#include "tableeditor/frmtable.h"

#include "definitions/tablemodel.h"
#include "tableeditor/datacontrol.h"
#include "tableeditor/datagrid.h"
#include "tableeditor/messages.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavix::tableeditor {

namespace {

// The model's failure: what and why in Japanese, the driver's own text as detail.
void ShowFailure(QWidget* parent, const TTableModel& rs, MsgIcon icon) {
    MessageRequest r;
    r.text = rs.LastErrorText();
    r.detail = rs.LastErrorDetail();
    r.title = QString::fromUtf8(ProgramCaption);
    r.icon = icon;
    ShowMessage(parent, r);
}

// Stays in the status line after the message box is gone, until ShowStatus is next called without
// it.
const char RefusedNote[] = "この行は保存されていません。直すか、Esc キーで変更を取り消してください。";

}  // namespace

TfrmTable::TfrmTable(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmTable"));
    setWindowTitle(QString::fromUtf8(TableWindowCaption));
    // The grid takes the window's height less the data control and the
    // status line, whatever the window's size.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    dbgrdTable = new TDataGrid(this);
    dbgrdTable->setObjectName(QStringLiteral("dbgrdTable"));
    dbgrdTable->setAccessibleName(QStringLiteral("レコード"));
    datTable = new TDataControl(this);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setContentsMargins(4, 1, 4, 1);
    lblStatus->setFixedHeight(lblStatus->fontMetrics().height() + 4);
    lblStatus->setAccessibleName(QStringLiteral("状態"));
    layout->addWidget(dbgrdTable, 1);
    layout->addWidget(datTable);
    layout->addWidget(lblStatus);

    // The grid gets the check for leaving a row together with the model. A false answer means that
    // the row's changes were refused and are still pending.
    dbgrdTable->SetModel(datTable->Recordset(),
                         [this](int fromRow, int toRow) { return dbgrdTableLeaveRow(fromRow, toRow); });
    connect(dbgrdTable, &TDataGrid::EscapePressed, this, [this] { dbgrdTableEscape(); });
    connect(datTable->btnFirst, &QToolButton::clicked, this, [this] { datTableFirstClick(); });
    connect(datTable->btnPrevious, &QToolButton::clicked, this, [this] { datTablePreviousClick(); });
    connect(datTable->btnNext, &QToolButton::clicked, this, [this] { datTableNextClick(); });
    connect(datTable->btnLast, &QToolButton::clicked, this, [this] { datTableLastClick(); });
    connect(datTable->btnAdd, &QToolButton::clicked, this, [this] { datTableAddClick(); });
    connect(datTable->btnDelete, &QToolButton::clicked, this, [this] { datTableDeleteClick(); });
    connect(datTable->btnRefresh, &QToolButton::clicked, this, [this] { datTableRefreshClick(); });
    // Errors while fetching further rows go to the status line and open no message box from here.
    datTable->Recordset()->SetFetchErrorHandler([this](const QString& text) { ShowStatus(text); });
    setFocusProxy(dbgrdTable);
}

// Covers a window destroyed without a close event: the record set is closed and Unloaded emitted,
// but nothing is asked and SaveRow is not called. The child widgets still exist here, since
// QWidget's destructor deletes them later.
TfrmTable::~TfrmTable() {
    if (!unloaded_) FormUnload();
}

bool TfrmTable::ShowTable(const QSqlDatabase& db, const TUserTable& table, int listIndex) {
    table_ = table;
    // Stored before the table is read, so a window whose ShowTable failed also emits Unloaded with
    // this position when it goes.
    listIndex_ = listIndex;
    TTableModel* rs = Recordset();
    if (!rs->Open(db, table.SourceTableName, table.SourceSchema)) {
        ShowFailure(this, *rs, MsgIcon::Error);
        return false;
    }
    setWindowTitle(table.Name);
    datTable->SetEditable(rs->IsEditable());
    // Sized to the first rows' contents, not to every row read.
    dbgrdTable->horizontalHeader()->setResizeContentsPrecision(64);
    dbgrdTable->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
    // Keeps one long text from taking the whole width: a column sized to 520 is cut to 300, one of
    // 120 stays.
    for (int c = 0; c < rs->columnCount(); ++c)
        if (dbgrdTable->columnWidth(c) > 300) dbgrdTable->setColumnWidth(c, 300);
    if (rs->rowCount() > 0) dbgrdTable->setCurrentIndex(rs->index(0, 0));
    ShowStatus();
    return true;
}

int TfrmTable::ListIndex() const { return listIndex_; }
const TUserTable& TfrmTable::Table() const { return table_; }
TTableModel* TfrmTable::Recordset() const { return datTable->Recordset(); }
QString TfrmTable::StatusText() const { return lblStatus->text(); }

// Puts the read-only reason first and the note after it. A call without a note therefore clears an
// earlier note but keeps the reason.
void TfrmTable::ShowStatus(const QString& note) {
    QStringList parts;
    const QString reason = Recordset()->ReadOnlyReason();
    if (!reason.isEmpty()) parts << reason;
    if (!note.isEmpty()) parts << note;
    // A new text relays the window out and repaints the grid: only on change.
    const QString text = parts.join(QStringLiteral("　"));
    if (text != lblStatus->text()) lblStatus->setText(text);
    // Named for a screen reader even while it says nothing.
    lblStatus->setAccessibleName(text.isEmpty() ? QStringLiteral("状態") : QStringLiteral("状態: ") + text);
}

bool TfrmTable::SaveRow() {
    // Text still in the cell editor has to reach the model first, or PendingRow could report no
    // changes and the typing would be missed.
    dbgrdTable->CommitEditor();
    TTableModel* rs = Recordset();
    if (rs->PendingRow() < 0) return true;
    if (rs->SubmitRow()) {
        ShowStatus();
        return true;
    }
    ShowStatus(QString::fromUtf8(RefusedNote));
    ShowFailure(this, *rs, MsgIcon::Warning);
    return false;
}

bool TfrmTable::dbgrdTableLeaveRow(int, int toRow) {
    dbgrdTable->CommitEditor();
    const int pending = Recordset()->PendingRow();
    // A move within the pending row needs no save: with row 5 pending, going to another column of
    // row 5 passes, while going to row 6 saves first.
    if (pending < 0 || pending == toRow) return true;
    return SaveRow();
}

void TfrmTable::dbgrdTableEscape() {
    TTableModel* rs = Recordset();
    // Read before RevertRow, after which no row is pending. The position is clamped below in case
    // the row itself disappears: row 3 with three rows left becomes qMin(3, 2) = 2.
    const int pending = rs->PendingRow();
    if (pending < 0) return;
    const int column = qMax(0, dbgrdTable->currentIndex().column());
    rs->RevertRow();
    ShowStatus();
    if (rs->rowCount() > 0) dbgrdTable->setCurrentIndex(rs->index(qMin(pending, rs->rowCount() - 1), column));
}

int TfrmTable::CurrentRow() const {
    const QModelIndex i = dbgrdTable->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Ignores a row out of range, so the -1 that Next and Last compute for an empty table does
// nothing. The current column is kept.
void TfrmTable::MoveToRow(int row) {
    TTableModel* rs = Recordset();
    if (row < 0 || row >= rs->rowCount()) return;
    const int column = qMax(0, dbgrdTable->currentIndex().column());
    const QModelIndex target = rs->index(row, column);
    dbgrdTable->setCurrentIndex(target);
    // Asks the grid for its current cell instead of using target: if the grid did not make the
    // move, the view follows the row that is really current.
    dbgrdTable->scrollTo(dbgrdTable->currentIndex());
    dbgrdTable->setFocus();
}

void TfrmTable::datTableFirstClick() { MoveToRow(0); }

void TfrmTable::datTablePreviousClick() { MoveToRow(qMax(0, CurrentRow() - 1)); }

void TfrmTable::datTableNextClick() {
    TTableModel* rs = Recordset();
    const int next = CurrentRow() + 1;
    // At the last loaded row, one more portion is fetched. With 100 rows loaded and row 99
    // current, next is 100; if nothing arrives, qMin(100, 99) stays on row 99.
    if (next >= rs->rowCount() && rs->canFetchMore()) rs->fetchMore();
    MoveToRow(qMin(next, rs->rowCount() - 1));
}

void TfrmTable::datTableLastClick() {
    TTableModel* rs = Recordset();
    // Rows are loaded in portions, so without this the move would end at the last row loaded so
    // far.
    rs->FetchAll();
    MoveToRow(rs->rowCount() - 1);
}

void TfrmTable::datTableAddClick() {
    TTableModel* rs = Recordset();
    // A pending row must be saved before another is added; when the save is refused, no row is
    // appended.
    if (!rs->IsEditable() || !SaveRow()) return;
    const int row = rs->AppendRow();
    if (row < 0) return;
    // A new record is typed from its first field.
    dbgrdTable->setCurrentIndex(rs->index(row, 0));
    // Keeps column 0 set just above, and adds the scrolling and the keyboard focus.
    MoveToRow(row);
}

void TfrmTable::datTableDeleteClick() {
    TTableModel* rs = Recordset();
    const int row = CurrentRow();
    if (!rs->IsEditable() || row < 0) return;
    MessageRequest ask;
    ask.text = QStringLiteral("このレコードを削除します。よろしいですか？");
    ask.title = QString::fromUtf8(ConfirmTitle);
    ask.icon = MsgIcon::Question;
    ask.buttons = MsgButtons::YesNo;
    // Enter pressed without reading must not delete a record.
    ask.defaultAnswer = MsgAnswer::No;
    if (ShowMessage(this, ask) != MsgAnswer::Yes) return;
    const int column = qMax(0, dbgrdTable->currentIndex().column());
    // The open editor's text is dropped before the delete, so that it cannot be written to a row
    // that is going away.
    dbgrdTable->DiscardEditor();
    if (!rs->DeleteRow(row)) {
        ShowFailure(this, *rs, MsgIcon::Warning);
        return;
    }
    ShowStatus();
    // The loaded rows may all be deleted while the table still has more to fetch.
    if (rs->rowCount() == 0 && rs->canFetchMore()) rs->fetchMore();
    // The same position is chosen again, or the last row if that is gone: after deleting row 9 of
    // rows 0 to 9, qMin(9, 8) gives 8.
    if (rs->rowCount() > 0) dbgrdTable->setCurrentIndex(rs->index(qMin(row, rs->rowCount() - 1), column));
}

void TfrmTable::datTableRefreshClick() {
    TTableModel* rs = Recordset();
    if (!SaveRow()) return;
    // Position kept across the reload. For row 300, portions are fetched until more than 300 rows
    // are loaded or none are left; in a table that has shrunk, the last row is chosen.
    const int row = qMax(0, CurrentRow());
    const int column = qMax(0, dbgrdTable->currentIndex().column());
    if (!rs->Refresh()) {
        ShowFailure(this, *rs, MsgIcon::Warning);
        return;
    }
    while (row >= rs->rowCount() && rs->canFetchMore()) rs->fetchMore();
    ShowStatus();
    if (rs->rowCount() > 0) {
        dbgrdTable->setCurrentIndex(rs->index(qMin(row, rs->rowCount() - 1), column));
        dbgrdTable->scrollTo(dbgrdTable->currentIndex());
    }
}

// True lets the window close: either nothing is unsaved, or the user agreed to drop the refused
// changes. The default answer keeps the window open.
bool TfrmTable::FormQueryUnload() {
    if (SaveRow()) return true;
    MessageRequest ask;
    ask.text = QStringLiteral("この行の変更は保存されていません。変更を取り消してウィンドウを閉じますか？");
    ask.title = QString::fromUtf8(ConfirmTitle);
    ask.icon = MsgIcon::Question;
    ask.buttons = MsgButtons::YesNo;
    ask.defaultAnswer = MsgAnswer::No;
    if (ShowMessage(this, ask) != MsgAnswer::Yes) return false;
    // The editor goes before the revert; otherwise its text could be committed again as a new
    // change.
    dbgrdTable->DiscardEditor();
    Recordset()->RevertRow();
    return true;
}

void TfrmTable::FormUnload() {
    // Set first, so that the destructor and a later close event do not unload again.
    unloaded_ = true;
    // Closing the record set cannot fail in a way the user could act on.
    Recordset()->Close();
    // Emitted after the record set is closed. A negative position means that ShowTable was never
    // given a table of the list, so there is nothing to report.
    if (listIndex_ >= 0) emit Unloaded(listIndex_);
}

void TfrmTable::closeEvent(QCloseEvent* event) {
    if (unloaded_) {
        event->accept();
        return;
    }
    if (!FormQueryUnload()) {
        event->ignore();
        return;
    }
    FormUnload();
    event->accept();
}

}  // namespace tavix::tableeditor
