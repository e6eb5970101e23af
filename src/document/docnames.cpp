/*
 * Derives kinds, names, save paths and captions from file paths by plain text rules, without
 * touching the disk. Paths are split at the last "/" and file names at their first ".". A docKind
 * of 1 means a template, any other value a document.
 */
#include "document/docnames.h"

#include <QFileInfo>

namespace tavix {

namespace {

QString FileNameOnly(const QString& path) {
    int slash = path.lastIndexOf('/');
    return slash < 0 ? path : path.mid(slash + 1);
}

// Keeps the trailing "/", so a name can be appended directly; empty for a bare file name.
QString FolderOf(const QString& path) {
    int slash = path.lastIndexOf('/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

}  // namespace

QString FileExtension(const QString& path) {
    QString name = FileNameOnly(path);
    int dot = name.indexOf('.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

FileKind KindOfFile(const QString& path) {
    QString ext = FileExtension(path);
    // The whole extension is compared: "plan.v2.rst" has "v2.rst" and so counts as a document.
    if (ext == QLatin1String("rst")) return FileKind::Template;
    if (ext == QLatin1String("htm") || ext == QLatin1String("html")) return FileKind::Html;
    return FileKind::Document;
}

QString DocNameOf(const QString& path) {
    QString name = FileNameOnly(path);
    int dot = name.indexOf('.');
    return dot < 0 ? name : name.left(dot);
}

// "/data/plan.v2.htm" with docKind 0 gives "/data/plan.rsf".
QString SavePathOf(const QString& path, int docKind) {
    return FolderOf(path) + DocNameOf(path) + (docKind == 1 ? QStringLiteral(".rst") : QStringLiteral(".rsf"));
}

QString WindowCaption(int docKind, const QString& docName, const QString& path) {
    QString caption = docName + QLatin1Char(' ') + path;
    return docKind == 1 ? QStringLiteral("ﾃﾝﾌﾟﾚｰﾄ - ") + caption : caption;
}

QString WithDefaultExtension(const QString& path, bool templateFilter) {
    // Looks at the file name alone, so "/a.b/plan" still gets an extension.
    if (FileNameOnly(path).contains('.')) return path;
    return path + (templateFilter ? QStringLiteral(".rst") : QStringLiteral(".rsf"));
}

QString SizeText(qint64 bytes) {
    QString digits = QString::number(bytes);
    if (digits.size() < 4) return digits + QStringLiteral("ﾊﾞｲﾄ");
    // Cuts the last three digits without rounding: 1999 gives "1KB".
    return digits.left(digits.size() - 3) + QStringLiteral("KB");
}

QRect FramePlacement(const QSize& screen, int captionHeight, int frameWidth) {
    if (screen.width() == 640) return QRect(0, 0, screen.width(), screen.height());
    // A 1024 x 768 screen with a caption of 20 and a frame of 4 gives a width of 984 and a height
    // of 768 - 80 + 8 = 696.
    return QRect(20, 0, screen.width() - 40, screen.height() - 4 * captionHeight + 2 * frameWidth);
}

}  // namespace tavix
