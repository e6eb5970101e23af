#include "definitions/sqlident.h"

#include <QSqlDriver>
#include <QStringList>

namespace tavix {

namespace {

struct Quotes {
    QChar Open = u'"';
    QChar Close = u'"';
};

// The driver knows its quote characters (ODBC asks the source); a plain
// probe name shows them without trusting the driver's escaping itself.
Quotes DriverQuotes(const QSqlDatabase& db) {
    Quotes q;
    const QSqlDriver* driver = db.driver();
    if (!driver || db.driverName() == QLatin1String("QSQLITE")) return q;
    const QString probe = driver->escapeIdentifier(QStringLiteral("a"), QSqlDriver::FieldName);
    if (probe.size() == 3 && probe[1] == u'a' && !probe[0].isSpace() && !probe[2].isSpace()) {
        q.Open = probe[0];
        q.Close = probe[2];
    }
    return q;
}

QString QuotePart(const Quotes& q, QString part) {
    part.replace(q.Close, QString(2, q.Close));
    return q.Open + part + q.Close;
}

}  // namespace

QString QuoteIdentifier(const QSqlDatabase& db, const QString& name, SqlNameKind kind) {
    const Quotes q = DriverQuotes(db);
    if (kind == SqlNameKind::Column || db.driverName() == QLatin1String("QSQLITE")) return QuotePart(q, name);
    QStringList parts = name.split(u'.');
    for (QString& p : parts) p = QuotePart(q, p);
    return parts.join(u'.');
}

}  // namespace tavix
