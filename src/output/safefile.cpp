#include "output/safefile.h"

#include <QFile>
#include <QSaveFile>

#include <string>

namespace tavix {

namespace {

bool Save(const QString& path, const char* data, qint64 size, QString* error) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = path + QStringLiteral(": ") + f.errorString();
        return false;
    }
    if (f.write(data, size) != size) {
        if (error) *error = path + QStringLiteral(": ") + f.errorString();
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        if (error) *error = path + QStringLiteral(": ") + f.errorString();
        return false;
    }
    return true;
}

}  // namespace

bool SaveFileSafely(const QString& path, const QByteArray& bytes, QString* error) {
    return Save(path, bytes.constData(), bytes.size(), error);
}

bool SaveFileSafely(const QString& path, const std::string& bytes, QString* error) {
    return Save(path, bytes.data(), static_cast<qint64>(bytes.size()), error);
}

bool CopyFileSafely(const QString& from, const QString& to, QString* error) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error) *error = from + QStringLiteral(": ") + in.errorString();
        return false;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        if (error) *error = from + QStringLiteral(": ") + in.errorString();
        return false;
    }
    return SaveFileSafely(to, bytes, error);
}

}  // namespace tavix
