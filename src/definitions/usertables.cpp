/*
 * Lists the user database's tables from the link entries or from the driver, passing both through
 * one name filter.
 */
#include "definitions/usertables.h"

#include "definitions/database.h"

#include <QSqlDatabase>

namespace tavix {

bool IsSystemTableName(const QString& name) {
    // "MSysObjects" and "SQLITE_x" are held back, while "msysobjects" is listed.
    return name.startsWith(QLatin1String("MSys"), Qt::CaseSensitive) ||
           name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
}

QList<TUserTable> UserTables(const TDBConnection& db) {
    QList<TUserTable> tables;
    if (!db.IsUserDbOpen()) return tables;
    if (db.UsingDataSource()) {
        for (const TLinkedTable& t : db.LinkedTables())
            if (!IsSystemTableName(t.Name)) tables.append(TUserTable{t.Name, t.SourceTableName, t.SourceSchema});
        return tables;
    }
    // A local table goes by the same name in the list and in SQL.
    for (const QString& name : db.UserDb().tables(QSql::Tables))
        if (!IsSystemTableName(name)) tables.append(TUserTable{name, name, QString()});
    return tables;
}

}  // namespace tavix
