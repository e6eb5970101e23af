/*
 * Turns names into quoted identifiers, looks up tables and keys in the database's catalogue, and
 * words its errors. Quoting runs from NameProblem, which refuses what cannot be quoted, to a
 * per-driver function, and ends in Quote, which does the doubling. An empty result means refusal
 * all along this path, so it must not be pasted into SQL. For an open ODBC connection, the key
 * lookup and the SQLite test call the ODBC API directly on Qt's connection handle; otherwise they
 * rely on what Qt reports.
 */
#include "definitions/sqlnames.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlIndex>
#include <QVariant>

#include <map>
#include <utility>

#include <sql.h>
#include <sqlext.h>

namespace tavix {

namespace {

// Only the closing character is doubled, since it alone could end the identifier: a]b in brackets
// becomes [a]]b], while an inner [ stays single.
QString Quote(const QString& name, QChar open, QChar close) {
    QString out;
    out.reserve(name.size() + 2);
    out += open;
    for (QChar c : name) {
        out += c;
        if (c == close) out += c;
    }
    out += close;
    return out;
}

// Accepts ASCII only, so that the name can stand in SQL without quotes. "a1" and "_x" pass; "1a",
// "a b" and names in Japanese letters do not.
bool IsPlainName(const QString& name) {
    if (name.isEmpty()) return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0)) return false;
    }
    return true;
}

}  // namespace

QString QuoteSqliteIdentifier(const QString& name) { return Quote(name, u'`', u'`'); }

QString QuotePostgresIdentifier(const QString& name) { return Quote(name, u'"', u'"'); }

QString QuoteMysqlIdentifier(const QString& name) { return Quote(name, u'`', u'`'); }

QString QuoteOdbcIdentifier(const QString& name, const IdentifierQuotes& quotes) {
    // Without quote characters nothing can be escaped, so a name that is not plain gives an empty
    // result.
    if (quotes.Open.isNull()) return IsPlainName(name) ? name : QString();
    return Quote(name, quotes.Open, quotes.Close);
}

// A null Open in the result means the driver showed no usable quotes; NameProblem then admits
// plain names only.
IdentifierQuotes QuotesOf(const QSqlDatabase& db) {
    const QString driver = db.driverName();
    if (driver == u"QSQLITE") return {u'`', u'`'};
    if (driver == u"QPSQL") return {u'"', u'"'};
    if (driver == u"QMYSQL" || driver == u"QMARIADB") return {u'`', u'`'};
    // ODBC and anything else: the driver's own quoting of a plain name shows
    // its characters (a plain name is never left alone or split).
    const QSqlDriver* d = db.driver();
    if (!d) return {};
    const QString probe = d->escapeIdentifier(QStringLiteral("x"), QSqlDriver::TableName);
    // An answer such as "x" or [x] has three characters and gives the pair. A bare x is too short,
    // and blanks are rejected because ODBC drivers report a blank when they have no quote
    // character.
    if (probe.size() == 3 && probe[1] == u'x' && !probe[0].isLetterOrNumber() && !probe[0].isSpace() &&
        !probe[2].isLetterOrNumber() && !probe[2].isSpace())
        return {probe[0], probe[2]};
    return {};
}

QString NameProblem(const QSqlDatabase& db, const QString& name) {
    if (name.isEmpty()) return QStringLiteral("名前が空です。");
    // The NUL is shown as a blank, so that it cannot cut the message short where it is displayed.
    if (name.contains(QChar(u'\0'))) return QStringLiteral("名前「%1」に NUL 文字が含まれています。").arg(QString(name).replace(QChar(u'\0'), u' '));
    if (QuotesOf(db).Open.isNull() && !IsPlainName(name))
        return QStringLiteral("このデータベースでは名前「%1」を使えません（英数字と _ だけの名前にしてください）。").arg(name);
    return QString();
}

// Tables and columns are quoted alike, and a "." in the name is never a separator; QuoteTableName
// adds the schema.
QString QuoteIdentifier(const QSqlDatabase& db, const QString& name, SqlNameKind) {
    if (!NameProblem(db, name).isEmpty()) return QString();
    const QString driver = db.driverName();
    if (driver == u"QSQLITE") return QuoteSqliteIdentifier(name);
    if (driver == u"QPSQL") return QuotePostgresIdentifier(name);
    if (driver == u"QMYSQL" || driver == u"QMARIADB") return QuoteMysqlIdentifier(name);
    return QuoteOdbcIdentifier(name, QuotesOf(db));
}

// The dot is added outside the quotes: with brackets, schema dbo and name a.b give [dbo].[a.b]. A
// refused schema empties the whole result, because the bare table name could mean a table in
// another schema.
QString QuoteTableName(const QSqlDatabase& db, const QString& schema, const QString& name) {
    const QString table = QuoteIdentifier(db, name, SqlNameKind::Table);
    if (schema.isEmpty() || table.isEmpty()) return table;
    const QString owner = QuoteIdentifier(db, schema, SqlNameKind::Table);
    return owner.isEmpty() ? QString() : owner + u'.' + table;
}

namespace {

// The handle belongs to Qt's connection: callers may allocate statements on it but must not free
// it or keep it beyond the connection. A null handle sends them down the route without ODBC calls.
SQLHDBC OdbcHandle(const QSqlDatabase& db) {
    if (db.driverName() != QLatin1String("QODBC") || !db.driver() || !db.isOpen()) return SQL_NULL_HDBC;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || !handle.data()) return SQL_NULL_HDBC;
    return *static_cast<const SQLHDBC*>(handle.constData());
}

}  // namespace

bool IsSqlite(const QSqlDatabase& db) {
    if (db.driverName() == QLatin1String("QSQLITE")) return true;
    const SQLHDBC hdbc = OdbcHandle(db);
    if (hdbc == SQL_NULL_HDBC) return false;
    SQLWCHAR name[128] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(hdbc, SQL_DBMS_NAME, name, sizeof name, &length))) return false;
    // ODBC gives the length in bytes, and it can exceed the buffer when the name was cut. With
    // two-byte characters, 12 bytes are 6 characters; the upper bound leaves out the terminator.
    const qsizetype chars = qBound(qsizetype(0), qsizetype(length) / qsizetype(sizeof(SQLWCHAR)), qsizetype(127));
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(name), chars).contains(u"SQLite", Qt::CaseInsensitive);
}

QStringList PrimaryKeyColumns(const QSqlDatabase& db, const QString& schema, const QString& name) {
    const SQLHDBC hdbc = OdbcHandle(db);
    if (hdbc == SQL_NULL_HDBC) {
        const QSqlIndex primary = db.primaryIndex(schema.isEmpty() ? name : schema + u'.' + name);
        QStringList columns;
        for (int i = 0; i < primary.count(); ++i) columns.append(primary.fieldName(i));
        return columns;
    }
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &stmt))) return {};
    // The pointer leads into the QString's own buffer, so the string must outlive the call. The
    // cast is needed because ODBC declares its input texts as non-const.
    const auto wide = [](const QString& s) {
        return const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(s.utf16()));
    };
    // Keyed by the position within the key, so the columns come out in key order whatever order
    // the driver returns the rows in.
    std::map<int, QString> bySequence;
    SQLRETURN r = SQLPrimaryKeysW(stmt, nullptr, 0, schema.isEmpty() ? nullptr : wide(schema),
                                  SQLSMALLINT(schema.isEmpty() ? 0 : schema.size()), wide(name), SQLSMALLINT(name.size()));
    while (SQL_SUCCEEDED(r) && SQL_SUCCEEDED(SQLFetch(stmt))) {
        SQLWCHAR column[512];
        SQLLEN length = 0;
        SQLSMALLINT sequence = 0;
        SQLLEN sequenceLength = 0;
        // Result column 4 is the column's name and 5 its place in the key. They are read in
        // ascending order, which many drivers require of SQLGetData. A negative length marks a
        // null or unknown length, and such a row is skipped.
        if (!SQL_SUCCEEDED(SQLGetData(stmt, 4, SQL_C_WCHAR, column, sizeof column, &length)) || length < 0) continue;
        SQLGetData(stmt, 5, SQL_C_SSHORT, &sequence, 0, &sequenceLength);
        const qsizetype chars = qMin<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), 511);
        bySequence[sequence] = QString::fromUtf16(reinterpret_cast<const char16_t*>(column), chars);
    }
    // Reached after a failed query as well as after the last row, so the statement is released
    // either way.
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    QStringList columns;
    for (const auto& [sequence, column] : bySequence) columns.append(column);
    return columns;
}

// Only the name is replaced; position, type and length stay, so indexes into the record still
// match the query's values.
QSqlRecord ResultColumns(const QSqlQuery& query) {
    QSqlRecord columns = query.record();
    for (int i = 0; i < columns.count(); ++i) {
        const QString name = columns.fieldName(i);
        const qsizetype end = name.indexOf(QChar(u'\0'));
        if (end < 0) continue;
        QSqlField field = columns.field(i);
        field.setName(name.left(end));
        columns.replace(i, field);
    }
    return columns;
}

QString DatabaseMessage(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.text().trimmed();
    if (text.isEmpty()) text = QStringLiteral("データベース・エラー");
    // SQLite's messages of the file itself, said in Japanese; its own words
    // stay beside them for whoever looks the error up.
    static const std::pair<const char*, const char*> sqlite[] = {
        {"file is not a database", "データベースのファイルではありません"},
        {"database is locked", "データベースはほかのプログラムがロックしています"},
        {"unable to open database file", "データベースのファイルを開けません"},
        {"database disk image is malformed", "データベースのファイルが壊れています"},
        {"attempt to write a readonly database", "データベースは読み取り専用です"},
        {"database or disk is full", "ディスクがいっぱいです"},
        {"disk I/O error", "ディスクの入出力エラーが発生しました"},
    };
    // The whole text must match, letter case included; a message with anything added is passed on
    // as it is. A match reads like "ディスクがいっぱいです (database or disk is full)".
    for (const auto& [english, japanese] : sqlite)
        if (text == QLatin1String(english))
            return QString::fromUtf8(japanese) + QStringLiteral(" (") + text + u')';
    return text;
}

// The exact pass covers all tables and views before letter case is ignored, so with both "Item"
// and "ITEM" present each finds itself. The result is the database's own spelling, which matters
// because quoted names can be case-sensitive.
QString FindTableOrView(const QSqlDatabase& db, const QString& name) {
    if (name.isEmpty() || !db.isOpen()) return QString();
    const QStringList all = db.tables(QSql::Tables) + db.tables(QSql::Views);
    for (const QString& t : all)
        if (t == name) return t;
    for (const QString& t : all)
        if (t.compare(name, Qt::CaseInsensitive) == 0) return t;
    return QString();
}

}  // namespace tavix
