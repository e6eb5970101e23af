// The statements of the table reference: a group's query with its filter,
// and the reference query of a column's drop-down list with the list's
// layout. Values are always bound parameters; names are quoted identifiers.
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <vector>

namespace tavix {

// A statement and the values bound to its placeholders, in order.
struct ReferenceQuery {
    QString Sql;  // empty: nothing to run
    QVariantList Values;
    // Where the ORDER BY this program appended begins (-1: none), so that
    // counting the rows need not sort them.
    qsizetype OrderAt = -1;
    bool Empty() const { return Sql.isEmpty(); }
};

// Whether a query text is a statement of its own ("SELECT" followed by a
// blank or "*", in any letter case) rather than the name of a table or view.
bool IsSelectText(const QString& text);

// The rows a table or view name, or a SELECT statement, stands for: the
// statement as it is, or "SELECT * FROM" the quoted name. Empty for an
// empty text.
QString ReferenceText(const QSqlDatabase& db, const QString& queryText);

// A LIKE pattern matching every text that starts with prefix, for
// "LIKE ? ESCAPE '\'": the prefix's own %, _ and \ escaped, % appended.
QString LikePrefix(const QString& prefix);

// BookmarkSet's statement for a reference group. With both the trimmed
// filter value and filter column given, the filter is appended (" AND "
// when the query text contains WHERE in any letter case, else " WHERE "):
// the quoted column LIKE the value as a prefix, ordered by that column.
ReferenceQuery BookmarkStatement(const QSqlDatabase& db, const QString& queryText, const QString& filterValue,
                                 const QString& filterColumn);

// Prepares, binds and runs q; false with the database's message.
bool ExecReference(QSqlQuery& q, const ReferenceQuery& query, QString* error = nullptr);
// The number of rows the statement gives, counted by the database; -1
// when the database cannot count it that way.
long long CountReference(const QSqlDatabase& db, const ReferenceQuery& query);

// Column width of a field in characters: its size up to 20, 14 when the
// size is not positive.
int FieldWidthUnits(int size);

// What a drop-down list's reference query gave.
struct DropDownField {
    QString Name;
    int Size = 0;
};
struct DropDownData {
    std::vector<DropDownField> Fields;
    // Records.size() * Fields.size() values, record by record; Nulls alike.
    std::vector<QString> Values;
    std::vector<bool> Nulls;
    int RecordCount() const { return Fields.empty() ? 0 : static_cast<int>(Values.size() / Fields.size()); }
};

// Runs a column's reference (table or view name, or a query text) and reads
// every record. False with the database's message when it fails.
bool ReadDropDown(const QSqlDatabase& db, const QString& reference, DropDownData& data, QString* error = nullptr);

// Where the list was opened from: the grid's cell editor or a summary field.
enum class DropDownOwner { Cell, SummaryField };

// The cells of a drop-down list.
struct DropDownLayout {
    int ColumnCount = 0;
    int RowCount = 0;
    std::vector<QString> Cells;   // RowCount * ColumnCount, row by row; null values empty
    std::vector<int> WidthUnits;  // per column, in characters
    const QString& Cell(int row, int column) const { return Cells[static_cast<size_t>(row) * ColumnCount + column]; }
};

// The layout of a list for a column with `cols` columns. One field and
// cols > 0 flows the values row by row over cols columns. Otherwise every
// field but one is a column, one record a row: a cell's list leaves out the
// first field (and sizes every column by it), a summary field's list leaves
// out the last (each column sized by its own field). One field with cols
// not positive is one column.
DropDownLayout LayoutDropDown(int cols, const DropDownData& data, DropDownOwner owner);

}  // namespace tavix
