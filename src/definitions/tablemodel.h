// One table of the user database as an editable grid model.
//
// Rows are read in blocks of FetchBlock as the view asks for them, so a
// large table shows its first screen at once. Edits are held for one row at a
// time and written when that row is saved (SubmitRow), with bound values, in
// one transaction per row. A row the database refuses keeps what was typed;
// LastErrorText() then holds the database's message.
//
// Rows are found again by SQLite's rowid, else by the primary key. A table
// with neither is shown read-only, and ReadOnlyReason() says so.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace tavix {

// Why the database refused a row, in Japanese, naming the column and the
// value: a key already there ("コード 'M-101' は既に登録されています。"), a
// required value missing, a value of the wrong type, a failed check. Read
// from the driver's message (SQLite's and PostgreSQL's wording); columns and
// values are the row's, as typed. Empty when the message is none of these.
QString RefusedRowReason(const QSqlError& error, const QStringList& columns, const QStringList& values);

class TTableModel : public QAbstractTableModel {
public:
    static constexpr int FetchBlock = 256;

    enum class RowState {
        Stored,        // as read from the database
        Edited,        // holds changes not yet saved
        New,           // added here, not yet saved
        Unidentified,  // saved, but its key is not known: read-only until the next Refresh()
    };

    // data() of this role: the row's RowState as an int.
    static constexpr int RowStateRole = Qt::UserRole + 1;

    explicit TTableModel(QObject* parent = nullptr);
    ~TTableModel() override;

    // Reads the columns and keys of sourceTable (of schema, when given) and
    // its first block of rows. False with LastErrorText() when the table
    // cannot be read.
    bool Open(const QSqlDatabase& db, const QString& sourceTable, const QString& schema = QString());
    // Drops the rows, any unsaved change and the open query.
    void Close();
    bool IsOpen() const;

    bool IsEditable() const;
    QString ReadOnlyReason() const;  // empty when editable
    QString ColumnName(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Holds the text as the row's change. Refused (false) for a read-only
    // cell and while another row holds changes: that row must be saved or
    // reverted first. An unchanged text changes nothing.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex& parent = QModelIndex()) override;
    // The views call these when a cell editor closes. A row is saved when it
    // is left, not per cell, so that a new row can be filled column by column
    // before the database checks it: both do nothing.
    bool submit() override;
    void revert() override;

    // The row holding changes, or -1.
    int PendingRow() const;
    RowState State(int row) const;
    // Saves the pending row (true when there is none). On refusal the row
    // keeps its changes and the database is as it was.
    bool SubmitRow();
    // Drops the pending row's changes; a new row disappears.
    void RevertRow();
    // Reads the remaining rows and adds an empty new row after them, pending.
    // -1 when the table is read-only or another row holds changes.
    int AppendRow();
    // Deletes the row in a transaction of its own (a new row is dropped).
    // False with LastErrorText(); the row stays.
    bool DeleteRow(int row);
    // Reads the table again from its first block. Refused while a row holds
    // changes.
    bool Refresh();
    // Reads every remaining block.
    void FetchAll();

    QSqlError LastError() const;  // the driver's error of the last failure, if it was one
    // What failed and why, in Japanese: the table and, for a refused row,
    // RefusedRowReason (else the driver's message).
    QString LastErrorText() const;
    // The driver's own message and error number behind LastErrorText();
    // empty when the failure was none of the driver's.
    QString LastErrorDetail() const;

    // Told when reading a further block fails (the rows read so far stay).
    void SetFetchErrorHandler(std::function<void(const QString&)> handler);
    // Opens the database's connection again after it was lost (false with
    // the reason when it cannot). With one, a save or delete that fails on a
    // lost connection reconnects and is tried once more, so the first save
    // (or delete, or refresh) after the server is back succeeds.
    using Reconnector = std::function<bool(QString* error)>;
    void SetReconnect(Reconnector reconnect);

private:
    enum class KeyKind { None, Rowid, Primary };
    struct Row {
        QList<QVariant> Values;
        QList<QVariant> Key;  // empty: the row cannot be found again
    };

    bool Submit();
    bool Delete(int row);
    bool RetryAfterReconnect();
    bool ReadBlock();
    bool ReadBlockInto(std::vector<Row>& got);
    void InsertFetched(std::vector<Row> got);
    bool StartReading();
    QString SelectList() const;
    QString KeyCondition() const;
    void BindKey(QSqlQuery& q, const QList<QVariant>& key) const;
    QList<QVariant> KeyOf(const QSqlQuery& q, const QList<QVariant>& values) const;
    Row RowFrom(const QSqlQuery& q) const;
    bool ReadRow(const QList<QVariant>& key, Row& row, bool& found);
    QVariant BindValue(int column, const std::optional<QString>& text) const;
    QString NonNumberProblem(const QList<int>& changed) const;
    QString CellText(int row, int column) const;
    bool CellEditable(int row, int column) const;
    bool Fail(const QString& text, const QSqlError& error = QSqlError());
    bool Begin();
    bool Commit();
    void Rollback();
    void ClearPending();
    void RowChanged(int row);
    static QString KeyString(const QList<QVariant>& key);

    QSqlDatabase db_;
    QString table_;
    QString quotedTable_;
    QSqlRecord record_;
    QStringList quotedColumns_;
    KeyKind keyKind_ = KeyKind::None;
    QString rowidName_;
    QList<int> keyColumns_;
    bool keyset_ = false;  // SQLite: each block by key; otherwise one open cursor
    bool looseTypes_ = false;  // SQLite without STRICT: any value goes into any column
    QSqlQuery cursor_;
    QList<QVariant> lastFetchedKey_;
    bool atEnd_ = true;
    bool open_ = false;
    bool inTransaction_ = false;
    std::vector<Row> rows_;
    QSet<QString> ownKeys_;  // rows written here since the last read from the start
    int pendingRow_ = -1;
    bool pendingNew_ = false;
    QList<std::optional<QString>> edits_;
    QSqlError lastError_;
    QString lastErrorText_;
    QString lastErrorDetail_;
    QString readOnlyReason_;
    std::function<void(const QString&)> fetchErrorHandler_;
    Reconnector reconnect_;
    qsizetype cursorRows_ = 0;  // rows the open cursor has given
};

}  // namespace tavix
