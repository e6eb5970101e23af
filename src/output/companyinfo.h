// The company information printed on reports: the INFO table of the system
// database as (CLASS, VALUE) pairs in SERIAL order.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include "output/reportbuilder.h"

namespace tavix {

inline constexpr char CompanyInfoQuery[] = " SELECT INFO.* FROM INFO ORDER BY INFO.SERIAL ";

// A null VALUE gives an empty value. False with the engine's message when the
// query fails (the table missing, for example).
bool ReadCompanyInfo(const QSqlDatabase& db, CompanyInfo& info, QString* error);

}  // namespace tavix
