#include "output/safefile.h"

#include <QFile>

#include <string>

#include "engine/safefile.h"

namespace tavix {

namespace {

// The document files' own safe writer: links, permissions, write protection
// and stale temporaries are handled the same way for every output.
bool Save(const QString& path, std::string_view bytes, QString* error) {
    const SafeWriteResult w = SafeWriteBytes(QFile::encodeName(path).toStdString(), bytes);
    if (!w.ok && error) *error = QString::fromStdString(w.error);
    return w.ok;
}

}  // namespace

bool SaveFileSafely(const QString& path, const QByteArray& bytes, QString* error) {
    return Save(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), error);
}

bool SaveFileSafely(const QString& path, const std::string& bytes, QString* error) { return Save(path, bytes, error); }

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
