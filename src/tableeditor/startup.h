// What Tavixed decides before and while its main window loads: the program
// folder, the one setting it reads, and the reports of database errors.
#pragma once

#include <QSqlError>
#include <QString>

namespace tavix::tableeditor {

// The folder holding "TAVIX.INI", the databases and "PRODUCT.ICO": the folder
// given with --folder; else the program file's own folder when it holds
// "TAVIX.INI"; else the working folder (a build tree serving an installation
// elsewhere).
QString ProgramFolderFor(const QString& folderOption, const QString& programDir, const QString& workingDir);

// The Japanese Windows fonts that the forms name, stood in for by Debian's
// IPA fonts, and the program's font.
void ApplyFonts();

// SYSTEM CONNECT of the settings file of folder, as read into a buffer of 64
// characters (at most 63 come back).
QString ReadConnectSetting(const QString& folder);

// One database error as the start reports it.
struct TErrorReport {
    QString Number;       // the driver's native code; "0" when the driver was not asked
    QString Description;  // the driver's text, else our own
    QString Source;       // the database: a file or the data source's connect text
};
TErrorReport ReportOf(const QSqlError& error, const QString& fallbackText, const QString& source);
// "Error #" number, then the description and the source on lines of their own.
QString ErrorReportText(const TErrorReport& report);

}  // namespace tavix::tableeditor
