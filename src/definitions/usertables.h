// The tables of the open user database that a user may open and edit.
#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace tavix {

class TDBConnection;

struct TUserTable {
    TUserTable() = default;
    TUserTable(QString name, QString sourceTableName, QString sourceSchema = QString())
        : Name(std::move(name)), SourceTableName(std::move(sourceTableName)), SourceSchema(std::move(sourceSchema)) {}
    QString Name;             // as listed to the user
    QString SourceTableName;  // as named in SQL: the table at the data source
    QString SourceSchema;     // its schema there; empty for the default
};

// True for the database's own tables: names beginning with "MSys" (letter
// case counts, as Access spells them) and SQLite's "sqlite_" tables.
bool IsSystemTableName(const QString& name);

// The local database's tables in the order it lists them, or, through the
// data source, the linked tables of "CONNECT.DLK" in the link file's order;
// system tables left out. Empty when no user database is open.
QList<TUserTable> UserTables(const TDBConnection& db);

}  // namespace tavix
