// Identifiers in SQL text, and the database's own words for what went wrong.
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace tavix {

enum class SqlNameKind { Table, Column };

// name as a quoted identifier of db's driver, every embedded closing quote
// doubled, so that no name can end the identifier early. (Qt's own
// escapeIdentifier leaves a name that already looks quoted alone.) SQLite
// names are quoted with grave accents: it takes a double-quoted name that
// names nothing for a text. Through ODBC a table name is split at '.' into
// its schema parts, as the sources name their tables ("dbo.材料").
QString QuoteIdentifier(const QSqlDatabase& db, const QString& name, SqlNameKind kind = SqlNameKind::Column);

// The database engine's message of an error; a general text when it has none.
QString DatabaseMessage(const QSqlError& error);

}  // namespace tavix
