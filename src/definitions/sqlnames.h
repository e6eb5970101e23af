// Names from definitions and documents (tables, views, columns) in SQL text.
//
// Every such name goes through QuoteIdentifier: it becomes exactly one quoted
// identifier, whatever it holds. QSqlDriver::escapeIdentifier is not enough on
// its own: it leaves a name alone that already starts or ends with the quote
// character (or, for SQLite, holds "[" and "]"), so a stored name such as
// "材料"; DROP TABLE x; -- would reach the database as SQL.
#pragma once

#include <QChar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

namespace tavix {

// How one driver quotes an identifier: the opening and closing characters,
// the closing one doubled inside. Open is null when the driver has none.
struct IdentifierQuotes {
    QChar Open;
    QChar Close;
};

// SQLite (QSQLITE): `name` with ` doubled. (SQLite reads a double-quoted name
// that names nothing as a text, so a mistyped column would quietly match
// nothing; grave accents always make an identifier.)
QString QuoteSqliteIdentifier(const QString& name);
// PostgreSQL (QPSQL): "name" with " doubled.
QString QuotePostgresIdentifier(const QString& name);
// MySQL (QMYSQL): `name` with ` doubled.
QString QuoteMysqlIdentifier(const QString& name);
// ODBC (QODBC): the quote character the driver reports (SQL_IDENTIFIER_QUOTE_CHAR,
// read through the driver's own quoting of a plain name), doubled inside; a
// bracket pair [name] doubles "]".
QString QuoteOdbcIdentifier(const QString& name, const IdentifierQuotes& quotes);

// The quotes of db's driver.
IdentifierQuotes QuotesOf(const QSqlDatabase& db);

enum class SqlNameKind { Table, Column };

// name as one identifier of db's driver. Empty when the name cannot be one:
// an empty name, one holding a NUL character, or (for a driver without
// quoting) anything but letters, digits and "_" starting with a letter or "_".
// Callers treat an empty result as an error (see NameProblem). A name is one
// identifier whatever it holds: "材料.old" is never schema 材料's table old.
QString QuoteIdentifier(const QSqlDatabase& db, const QString& name, SqlNameKind kind = SqlNameKind::Column);
// A table of a data source as schema.name, each quoted; name alone when the
// schema is empty. Empty when either cannot be quoted.
QString QuoteTableName(const QSqlDatabase& db, const QString& schema, const QString& name);
// Why QuoteIdentifier refused name, for the user; empty when it did not.
QString NameProblem(const QSqlDatabase& db, const QString& name);

// The table or view of db named name: the exact spelling when there is one,
// else one whose name equals it without regard to letter case (the
// definitions name tables as the Jet engine matched them; the first such one
// in the driver's order). Empty when db has
// no such table or view.
QString FindTableOrView(const QSqlDatabase& db, const QString& name);

// The primary key columns of a table (ODBC: in key order), by the driver's
// catalogue: for ODBC asked with the schema and the name as they are (Qt's
// own lookup splits names at "."). Empty when the table has none.
QStringList PrimaryKeyColumns(const QSqlDatabase& db, const QString& schema, const QString& name);

// Whether db is SQLite: its own driver, or SQLite's ODBC driver.
bool IsSqlite(const QSqlDatabase& db);

// The columns of a query's result. Some ODBC drivers (SQLite's) give a
// column name's length in bytes of UTF-8, so Qt reads past the name's end: a
// name is cut at its first NUL, which no name holds.
QSqlRecord ResultColumns(const QSqlQuery& query);

// The database engine's message of an error; a general text when it has none.
QString DatabaseMessage(const QSqlError& error);

}  // namespace tavix
