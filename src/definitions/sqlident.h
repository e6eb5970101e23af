// Table and column names in SQL text. Names come from the database's own
// catalogue or from the link file, never from typed input, and are quoted
// so that any character in them stays part of the name.
#pragma once

#include <QSqlDatabase>
#include <QString>

namespace tavix {

enum class SqlNameKind { Table, Column };

// name between the driver's identifier quotes, with the closing quote
// character doubled wherever it occurs in name. SQLite names are taken whole;
// through ODBC a table name is split at '.' into its schema parts, as the
// sources name their tables ("dbo.材料").
QString QuoteIdentifier(const QSqlDatabase& db, const QString& name, SqlNameKind kind = SqlNameKind::Column);

}  // namespace tavix
