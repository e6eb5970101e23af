#include "definitions/sqlident.h"

#include <QSqlDriver>

namespace tavix {

QString QuoteIdentifier(const QSqlDatabase& db, const QString& name) {
    // The driver's quote characters, read off how it quotes a plain name.
    QString open = QStringLiteral("\""), close = QStringLiteral("\"");
    if (db.driverName() == QStringLiteral("QSQLITE")) {
        // SQLite reads a double-quoted name that names nothing as a text, so
        // a mistyped column would quietly match nothing; grave accents always
        // make an identifier.
        open = close = QStringLiteral("`");
    } else if (const QSqlDriver* driver = db.driver()) {
        const QString probe = driver->escapeIdentifier(QStringLiteral("x"), QSqlDriver::FieldName);
        const qsizetype at = probe.indexOf(u'x');
        if (at > 0 && at < probe.size() - 1 && probe.count(u'x') == 1) {
            open = probe.left(at);
            close = probe.mid(at + 1);
        }
    }
    QString body = name;
    body.replace(close, close + close);
    return open + body + close;
}

QString DatabaseMessage(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.text().trimmed();
    if (text.isEmpty()) text = QStringLiteral("データベース・エラー");
    return text;
}

}  // namespace tavix
