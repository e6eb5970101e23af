/*
 * Settles the program folder and font, reads the CONNECT setting, and turns a database error into
 * text. ReadConnectSetting looks for the settings file in the folder it is given, such as the one
 * ProgramFolderFor picks. For errors, ReportOf fills a TErrorReport so that no field but the
 * source can stay empty for want of driver text, and ErrorReportText lays it out.
 */
#include "tableeditor/startup.h"

#include "definitions/database.h"
#include "definitions/settings.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>

namespace tavix::tableeditor {

QString ProgramFolderFor(const QString& folderOption, const QString& programDir, const QString& workingDir) {
    // Taken without looking for the settings file in it; a relative path is resolved against the
    // current directory.
    if (!folderOption.isEmpty()) return QDir(folderOption).absolutePath();
    if (!programDir.isEmpty() && QFileInfo::exists(FindFileNoCase(programDir, QString::fromLatin1(SettingsFileName))))
        return QDir(programDir).absolutePath();
    return QDir(workingDir).absolutePath();
}

void ApplyFonts() {
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    // Pixels rather than points keep the text the same height whatever the screen's DPI.
    font.setPixelSize(12);
    QApplication::setFont(font);
}

QString ReadConnectSetting(const QString& folder) {
    TSettings settings;
    settings.ProgramFolder = folder;
    settings.SettingsFile = settings.ProgramFile(QString::fromLatin1(SettingsFileName));
    return settings.ReadSetting(QStringLiteral("SYSTEM"), QStringLiteral("CONNECT"), QString()).left(63);
}

TErrorReport ReportOf(const QSqlError& error, const QString& fallbackText, const QString& source) {
    TErrorReport r;
    r.Source = source;
    // An error of type NoError skips this block, so the report ends up with number 0 and the
    // fallback text.
    if (error.isValid()) {
        r.Number = error.nativeErrorCode();
        r.Description = error.databaseText().trimmed();
        if (r.Description.isEmpty()) r.Description = error.driverText().trimmed();
    }
    if (r.Number.isEmpty()) r.Number = QStringLiteral("0");
    if (r.Description.isEmpty()) r.Description = fallbackText;
    return r;
}

QString ErrorReportText(const TErrorReport& report) {
    return QStringLiteral("Error #") + report.Number + QStringLiteral("\n    ") + report.Description +
           QStringLiteral("\n    (Source: ") + report.Source + QStringLiteral(")");
}

}  // namespace tavix::tableeditor
