/*
 * Runs the fixed query and turns each returned row into a pair of UTF-8 strings; the caller's list
 * is emptied first, so it is still empty whenever false is returned.
 */
#include "output/companyinfo.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tavix {

bool ReadCompanyInfo(const QSqlDatabase& db, CompanyInfo& info, QString* error) {
    info.clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QString::fromLatin1(CompanyInfoQuery))) {
        if (error) *error = QStringLiteral("INFO: ") + q.lastError().text();
        return false;
    }
    // The query selects whole rows of INFO, so both columns are found by name, wherever they
    // stand.
    const QSqlRecord rec = q.record();
    const int cls = rec.indexOf(QStringLiteral("CLASS"));
    const int value = rec.indexOf(QStringLiteral("VALUE"));
    if (cls < 0 || value < 0) {
        if (error) *error = QStringLiteral("INFO: CLASS と VALUE の列がありません");
        return false;
    }
    while (q.next()) {
        const QVariant v = q.value(value);
        info.emplace_back(q.value(cls).toString().toStdString(), v.isNull() ? std::string() : v.toString().toStdString());
    }
    return true;
}

}  // namespace tavix
