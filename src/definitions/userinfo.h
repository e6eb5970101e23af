// The company information of the INFO table in the system database: LOCAL is
// the label the user sees, VALUE the text printed on reports under the marker
// CLASS, SERIAL the order.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace tavix {

struct TInfoRow {
    qlonglong RowId = 0;  // tells records apart; INFO has no key of its own
    int Serial = 0;
    QString Class;
    QString Local;
    QString Value;  // empty for a null VALUE
};

// Every INFO record in SERIAL order (records of equal SERIAL in stored order).
bool ReadUserInfo(const QSqlDatabase& db, QList<TInfoRow>& rows, QString* error = nullptr);
// Stores each row's Value into its record, every row whether changed or not,
// in the order given (the SERIAL order of ReadUserInfo), in one transaction:
// on any error INFO stays as it was.
bool SaveUserInfo(const QSqlDatabase& db, const QList<TInfoRow>& rows, QString* error = nullptr);

}  // namespace tavix
