// Output files are written beside their target and renamed over it only when
// complete, so a failure leaves no half file and the previous file intact.
#pragma once

#include <QByteArray>
#include <QString>

namespace tavix {

bool SaveFileSafely(const QString& path, const QByteArray& bytes, QString* error);
bool SaveFileSafely(const QString& path, const std::string& bytes, QString* error);
// Copies from into to the same way.
bool CopyFileSafely(const QString& from, const QString& to, QString* error);

}  // namespace tavix
