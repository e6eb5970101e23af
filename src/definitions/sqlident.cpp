/*
 * Quotes names for SQL text with the quote strings of the connection's driver, and picks a
 * readable text out of a database error. QuoteIdentifier gets the opening and closing quote from
 * DriverQuotes on each call, then QuotePart doubles closing quotes and wraps the name, whole or
 * per schema part.
 */
#include "definitions/sqlident.h"

#include <QSqlDriver>
#include <QStringList>

namespace tavix {

namespace {

struct Quotes {
    QString Open = QStringLiteral("\"");
    QString Close = QStringLiteral("\"");
};

// The driver knows its quote characters (ODBC asks the source); a plain
// probe name shows them without trusting the driver's escaping itself.
Quotes DriverQuotes(const QSqlDatabase& db) {
    Quotes q;
    if (db.driverName() == QLatin1String("QSQLITE")) {
        q.Open = q.Close = QStringLiteral("`");
        return q;
    }
    if (const QSqlDriver* driver = db.driver()) {
        const QString probe = driver->escapeIdentifier(QStringLiteral("x"), QSqlDriver::FieldName);
        const qsizetype at = probe.indexOf(u'x');
        // The probe needs text on both sides of the x, as in [x]; otherwise the default double
        // quotes stay. This also keeps Close from being empty in QuotePart.
        if (at > 0 && at < probe.size() - 1 && probe.count(u'x') == 1 && !probe.trimmed().isEmpty()) {
            q.Open = probe.left(at);
            q.Close = probe.mid(at + 1);
        }
    }
    return q;
}

QString QuotePart(const Quotes& q, QString part) {
    part.replace(q.Close, q.Close + q.Close);
    return q.Open + part + q.Close;
}

}  // namespace

QString QuoteIdentifier(const QSqlDatabase& db, const QString& name, SqlNameKind kind) {
    const Quotes q = DriverQuotes(db);
    if (kind == SqlNameKind::Column || db.driverName() == QLatin1String("QSQLITE")) return QuotePart(q, name);
    // With double quotes, dbo.材料 becomes "dbo"."材料"; a column or SQLite name keeps its dots inside
    // one pair.
    QStringList parts = name.split(u'.');
    for (QString& p : parts) p = QuotePart(q, p);
    return parts.join(u'.');
}

QString DatabaseMessage(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.text().trimmed();
    if (text.isEmpty()) text = QStringLiteral("データベース・エラー");
    return text;
}

}  // namespace tavix
