/*
 * Loads the INFO records into a list and writes their texts back. The rowid read with each record
 * is what the save later finds it by, so it must travel with the row unchanged. Failures return
 * false, with a message if the caller gave a place for one.
 */
#include "definitions/userinfo.h"

#include "definitions/sqlnames.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace tavix {

namespace {

bool Fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

// The engine's message, saying which table it came from.
QString EngineMessage(const QSqlError& e) { return QStringLiteral("INFO: ") + DatabaseMessage(e); }

}  // namespace

bool ReadUserInfo(const QSqlDatabase& db, QList<TInfoRow>& rows, QString* error) {
    rows.clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT rowid, SERIAL, CLASS, LOCAL, VALUE FROM INFO ORDER BY SERIAL, rowid")))
        return Fail(error, EngineMessage(q.lastError()));
    while (q.next()) {
        TInfoRow r;
        r.RowId = q.value(0).toLongLong();
        r.Serial = q.value(1).toInt();
        r.Class = q.value(2).toString();
        r.Local = q.value(3).toString();
        r.Value = q.value(4).isNull() ? QString() : q.value(4).toString();
        rows.append(r);
    }
    // next() returns false both at the end and on a read error, so only this check tells a full
    // list from one cut short.
    if (q.lastError().isValid()) return Fail(error, EngineMessage(q.lastError()));
    return true;
}

bool SaveUserInfo(const QSqlDatabase& handle, const QList<TInfoRow>& rows, QString* error) {
    QSqlDatabase db = handle;
    if (!db.isOpen()) return Fail(error, QStringLiteral("システム・データベースが開いていません。"));
    if (!db.transaction()) return Fail(error, EngineMessage(db.lastError()));
    QString problem;
    {
        // The query lives only in this block, so its statement is released before the commit or
        // rollback below.
        QSqlQuery q(db);
        q.prepare(QStringLiteral("UPDATE INFO SET VALUE = ? WHERE rowid = ?"));
        for (const TInfoRow& r : rows) {
            // The text as typed: an emptied value is an empty text, not null.
            q.addBindValue(r.Value.isNull() ? QStringLiteral("") : r.Value);
            q.addBindValue(r.RowId);
            if (!q.exec()) {
                problem = EngineMessage(q.lastError());
                break;
            }
            // An UPDATE that matches no record still succeeds; the count reveals a record gone
            // since the read, and the rollback then undoes the rows already written.
            if (q.numRowsAffected() != 1) {
                problem = QStringLiteral("INFO: 「%1」の行がありません。").arg(r.Local);
                break;
            }
        }
    }
    if (problem.isEmpty() && db.commit()) return true;
    // Still empty here means the commit failed; its error is taken before rollback() can replace
    // it.
    if (problem.isEmpty()) problem = EngineMessage(db.lastError());
    db.rollback();
    return Fail(error, problem);
}

}  // namespace tavix
