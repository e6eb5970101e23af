/*
 * Builds the SQL for a stored query text, runs it and shapes the result for a list. ReferenceText
 * settles whether the text is a statement or a name, and BookmarkStatement and ReadDropDown both
 * start from it. ExecReference is the one place where statements are prepared and bound, for the
 * row count as well as for the lists. ReadDropDown leaves flat arrays of values, which
 * LayoutDropDown then arranges into cells without touching the database.
 */
#include "definitions/reference.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>

#include "definitions/sqlnames.h"

namespace tavix {

// The size test comes first because t[6] is read afterwards. "SELECT*" and "select a" count as
// statements, while "SELECTION" and a bare "SELECT" count as names.
bool IsSelectText(const QString& text) {
    const QString t = text.trimmed();
    return t.size() > 6 && t.startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive) &&
           (t[6].isSpace() || t[6] == u'*');
}

QString ReferenceText(const QSqlDatabase& db, const QString& queryText) {
    const QString q = queryText.trimmed();
    if (q.isEmpty()) return {};
    if (IsSelectText(q)) return q;
    return QStringLiteral("SELECT * FROM ") + QuoteIdentifier(db, q);
}

// The backslash has to be escaped too, since it is the escape character itself. For example, 50%_
// becomes 50\%\_% and matches only texts that begin with 50%_.
QString LikePrefix(const QString& prefix) {
    QString p;
    p.reserve(prefix.size() + 4);
    for (QChar c : prefix) {
        if (c == u'\\' || c == u'%' || c == u'_') p += u'\\';
        p += c;
    }
    return p + u'%';
}

// On SQLite, query text T with value ab and column C gives SELECT * FROM `T` WHERE `C` LIKE ?
// ESCAPE '\' ORDER BY `C`, with ab% bound. If the value or the column is blank, the statement
// stays unfiltered and OrderAt stays -1.
ReferenceQuery BookmarkStatement(const QSqlDatabase& db, const QString& queryText, const QString& filterValue,
                                 const QString& filterColumn) {
    ReferenceQuery r;
    const QString q = queryText.trimmed();
    r.Sql = ReferenceText(db, q);
    if (r.Sql.isEmpty()) return r;
    const QString value = filterValue.trimmed();
    const QString column = filterColumn.trimmed();
    if (value.isEmpty() || column.isEmpty()) return r;
    const QString quoted = QuoteIdentifier(db, column);
    r.Sql += q.contains(QStringLiteral("WHERE"), Qt::CaseInsensitive) ? QStringLiteral(" AND ")
                                                                        : QStringLiteral(" WHERE ");
    r.Sql += quoted + QStringLiteral(" LIKE ? ESCAPE '\\'");
    // Must be taken before the ORDER BY is appended, because CountReference cuts the text at this
    // position.
    r.OrderAt = r.Sql.size();
    r.Sql += QStringLiteral(" ORDER BY ") + quoted;
    r.Values.push_back(LikePrefix(value));
    return r;
}

// An empty query returns false with the error cleared, so a caller can tell nothing to run from a
// database failure.
bool ExecReference(QSqlQuery& q, const ReferenceQuery& query, QString* error) {
    if (query.Empty()) {
        if (error) error->clear();
        return false;
    }
    bool ok = q.prepare(query.Sql);
    if (ok) {
        // Values are bound by position, so their order must be that of the placeholders in Sql.
        for (int i = 0; i < query.Values.size(); ++i) q.bindValue(i, query.Values[i]);
        ok = q.exec();
    }
    if (!ok && error) *error = DatabaseMessage(q.lastError());
    return ok;
}

long long CountReference(const QSqlDatabase& db, const ReferenceQuery& query) {
    if (query.Empty()) return -1;
    // The placeholder stands before the cut, so the same Values still fit. Some databases also
    // refuse an ORDER BY inside a subquery.
    const QString rows = query.OrderAt >= 0 ? query.Sql.left(query.OrderAt) : query.Sql;
    // The subquery carries an alias because several databases demand one.
    ReferenceQuery count{QStringLiteral("SELECT COUNT(*) FROM (") + rows + QStringLiteral(") AS reference_rows"),
                         query.Values};
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!ExecReference(q, count) || !q.next()) return -1;
    bool ok = false;
    const long long n = q.value(0).toLongLong(&ok);
    return ok && n >= 0 ? n : -1;
}

// A size of 8 gives 8, 50 gives 20, and 0 or -1 gives 14.
int FieldWidthUnits(int size) { return size > 0 ? std::min(size, 20) : 14; }

// Old contents of data are dropped first. After a failure midway, data may hold the fields and the
// records read so far, so the result must be checked.
bool ReadDropDown(const QSqlDatabase& db, const QString& reference, DropDownData& data, QString* error) {
    data = {};
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QString sql = ReferenceText(db, reference);
    if (sql.isEmpty()) {
        if (error) *error = QStringLiteral("参照クエリーがありません。");
        return false;
    }
    if (!ExecReference(q, ReferenceQuery{sql, {}}, error)) return false;
    const QSqlRecord rec = ResultColumns(q);
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        // Lengths are capped to fit an int. An unknown length becomes 0, which FieldWidthUnits
        // later turns into 14.
        data.Fields.push_back({f.name(), f.length() > 0 ? static_cast<int>(std::min<qsizetype>(f.length(), 1 << 30)) : 0});
    }
    const int n = rec.count();
    while (q.next()) {
        for (int i = 0; i < n; ++i) {
            const QVariant v = q.value(i);
            data.Nulls.push_back(v.isNull());
            data.Values.push_back(v.isNull() ? QString() : v.toString());
        }
    }
    // next() returns false both at the end of the rows and on an error; only lastError tells the
    // two apart.
    if (q.lastError().isValid()) {
        if (error) *error = DatabaseMessage(q.lastError());
        return false;
    }
    return true;
}

DropDownLayout LayoutDropDown(int cols, const DropDownData& data, DropDownOwner owner) {
    DropDownLayout l;
    const int fields = static_cast<int>(data.Fields.size());
    const int records = data.RecordCount();
    if (fields == 0) return l;
    if (fields == 1) {
        // One field flows over the columns; without a column count in one.
        const int n = std::max(cols, 1);
        l.ColumnCount = n;
        // Rounds up: 7 records over 3 columns need (7 + 2) / 3 = 3 rows, and the last two cells
        // stay empty.
        l.RowCount = (records + n - 1) / n;
        l.Cells.assign(static_cast<size_t>(l.RowCount) * n, QString());
        for (int r = 0; r < records; ++r)
            if (!data.Nulls[r]) l.Cells[r] = data.Values[r];
        l.WidthUnits.assign(n, FieldWidthUnits(data.Fields[0].Size));
        return l;
    }
    l.ColumnCount = fields - 1;
    l.RowCount = records;
    const int first = owner == DropDownOwner::Cell ? 1 : 0;
    l.Cells.reserve(static_cast<size_t>(records) * l.ColumnCount);
    for (int r = 0; r < records; ++r)
        for (int j = 0; j < l.ColumnCount; ++j) {
            // With 3 fields, record 1 and column 0 read index 4 for a cell's list (the first field
            // skipped) and index 3 for a summary field's.
            const size_t at = static_cast<size_t>(r) * fields + first + j;
            l.Cells.push_back(data.Nulls[at] ? QString() : data.Values[at]);
        }
    for (int j = 0; j < l.ColumnCount; ++j)
        l.WidthUnits.push_back(FieldWidthUnits(data.Fields[owner == DropDownOwner::Cell ? 0 : j].Size));
    return l;
}

}  // namespace tavix
