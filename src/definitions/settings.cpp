/*
 * Loads the settings file into the fields of TSettings at start-up and writes groups of fields
 * back on request. ReadAtStartup has to run first: it sets the folder and file path that later
 * reads, writes and branding lookups use, and the BaseName that decides whether ApplyBranding does
 * anything. Changing a field does not touch the disk until one of the Write methods runs.
 */
#include "definitions/settings.h"

#include "definitions/database.h"
#include "definitions/profile.h"

#include <QFileInfo>

namespace tavix {

namespace {

// A whole number in decimal, with optional sign and surrounding blanks;
// anything else gives def.
int WholeNumber(const QString& text, int def) {
    // toInt fails for an empty text, a fraction or a number too large for int, so " 12 " gives 12
    // while "3.5" gives def.
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    return ok ? n : def;
}

}  // namespace

// Texts such as "1" or "yes" count as false, so a key present with such a text turns its option
// off even where the default is true.
bool SettingIsTrue(const QString& value) { return value.compare(u"true", Qt::CaseInsensitive) == 0; }

QString TSettings::ReadSetting(const QString& section, const QString& key, const QString& def) const {
    return ReadProfileString(SettingsFile, section, key, def);
}

bool TSettings::WriteSetting(const QString& section, const QString& key, const QString& value) const {
    return WriteProfileString(SettingsFile, section, key, value);
}

QString TSettings::ReadAtStartup(const QString& programFolder) {
    ProgramFolder = programFolder;
    // Set before the first read, since ReadSetting works on SettingsFile.
    SettingsFile = ProgramFile(QString::fromLatin1(SettingsFileName));

    ProfileReadInfo info;
    // This is the one read that fills info, so the checks further down judge the file by what was
    // found here.
    BaseName = ReadProfileString(SettingsFile, QStringLiteral("SYSTEM"), QStringLiteral("FILE"), QString(), &info);
    // Any text other than "right" makes MoveRight false, which WriteOptions stores as "bottom".
    MoveRight = ReadSetting(QStringLiteral("SYSTEM"), QStringLiteral("ENTER"), QStringLiteral("right"))
                    .compare(u"right", Qt::CaseInsensitive) == 0;
    PrintRange = WholeNumber(ReadSetting(QStringLiteral("PRINTER"), QStringLiteral("RANGE"), QStringLiteral("0")), 0);
    FirstPage = WholeNumber(ReadSetting(QStringLiteral("PRINTER"), QStringLiteral("DEFAULT"), QStringLiteral("1")), 1);
    PrintCover = SettingIsTrue(ReadSetting(QStringLiteral("PRINTER"), QStringLiteral("TOPPAGE"), QStringLiteral("true")));
    SamePage = SettingIsTrue(ReadSetting(QStringLiteral("PRINTER"), QStringLiteral("ECO"), QStringLiteral("true")));
    UseDataSource = SettingIsTrue(ReadSetting(QStringLiteral("SYSTEM"), QStringLiteral("CONNECT"), QStringLiteral("false")));
    Backup = SettingIsTrue(ReadSetting(QStringLiteral("SYSTEM"), QStringLiteral("BACKUP"), QStringLiteral("TRUE")));
    // Minutes; a value that is no whole number of zero or more reads as the default.
    AutosaveMinutes = WholeNumber(ReadSetting(QStringLiteral("SYSTEM"), QStringLiteral("AUTOSAVE"), QStringLiteral("5")), 5);
    if (AutosaveMinutes < 0) AutosaveMinutes = 5;

    // Checked from the broadest cause to the narrowest, since a missing file also leaves the
    // section and FILE unfound. Only the first problem is reported, and the fields are already
    // filled by now.
    if (!info.FileFound) {
        if (QFileInfo::exists(SettingsFile))
            return QStringLiteral("設定ファイルを読めません: ") + SettingsFile;
        return QStringLiteral("設定ファイルが見つかりません: ") + SettingsFile;
    }
    if (!info.SectionFound)
        return QStringLiteral("設定ファイルに [SYSTEM] セクションがありません: ") + SettingsFile;
    if (BaseName.isEmpty())
        return QStringLiteral("設定ファイルの [SYSTEM] に FILE（システム・データベース名）がありません: ") + SettingsFile;
    if (!info.Clean)
        return QStringLiteral("設定ファイルの %1 行目に Shift-JIS (CP932) でない文字があります: ").arg(info.FirstBadLine) +
               SettingsFile;
    return QString();
}

bool TSettings::IsBranded() const { return BaseName != QLatin1String(UnbrandedBaseName); }

QString TSettings::BrandingFile() const { return ProgramFile(BaseName + QStringLiteral(".INI")); }

QString TSettings::ApplyBranding() {
    if (!IsBranded()) return QString();
    const QString file = BrandingFile();
    ProfileReadInfo info;
    const QString sys = QStringLiteral("SYSTEM");
    // These reads name the branding file directly, because ReadSetting stays on SettingsFile. They
    // replace the built-in HomePageUrl as well, so a branded product without a URL key ends up
    // with an empty one.
    ProductName = ReadProfileString(file, sys, QStringLiteral("PRODUCT"), QString(), &info);
    CompanyName = ReadProfileString(file, sys, QStringLiteral("CORPORATION"), QString());
    HomePageUrl = ReadProfileString(file, sys, QStringLiteral("URL"), QString());
    ProductVersion = ReadProfileString(file, sys, QStringLiteral("VERSION"), QString());
    if (!info.FileFound) return QStringLiteral("ブランド設定ファイルが見つかりません: ") + file;
    return QString();
}

// Windows finds "tavix.ini" when asked for "TAVIX.INI"; so does every lookup here.
QString TSettings::ProgramFile(const QString& name) const { return FindFileNoCase(ProgramFolder, name); }

bool TSettings::WriteOptions() const {
    // Every key is written even when an earlier one failed.
    bool ok = WriteSetting(QStringLiteral("SYSTEM"), QStringLiteral("ENTER"),
                           MoveRight ? QStringLiteral("right") : QStringLiteral("bottom"));
    // WriteSetting stands before "&& ok" because, with ok first, one failed write would
    // short-circuit the remaining ones.
    ok = WriteSetting(QStringLiteral("PRINTER"), QStringLiteral("RANGE"), QString::number(PrintRange)) && ok;
    ok = WriteSetting(QStringLiteral("PRINTER"), QStringLiteral("DEFAULT"), QString::number(FirstPage)) && ok;
    ok = WriteSetting(QStringLiteral("PRINTER"), QStringLiteral("TOPPAGE"),
                      PrintCover ? QStringLiteral("true") : QStringLiteral("false")) && ok;
    ok = WriteSetting(QStringLiteral("PRINTER"), QStringLiteral("ECO"),
                      SamePage ? QStringLiteral("true") : QStringLiteral("false")) && ok;
    return ok;
}

bool TSettings::WriteSafety() const {
    // Written in lower case although the read default is "TRUE"; SettingIsTrue accepts both.
    bool ok = WriteSetting(QStringLiteral("SYSTEM"), QStringLiteral("BACKUP"),
                           Backup ? QStringLiteral("true") : QStringLiteral("false"));
    ok = WriteSetting(QStringLiteral("SYSTEM"), QStringLiteral("AUTOSAVE"), QString::number(AutosaveMinutes)) && ok;
    return ok;
}

// Built from the Backup field on each call, so it reflects a changed option even before
// WriteSafety has stored it.
SafeWriteOptions TSettings::SaveOptions() const { return SafeWriteOptions{Backup}; }

bool TSettings::WriteUseDataSource() const {
    return WriteSetting(QStringLiteral("SYSTEM"), QStringLiteral("CONNECT"),
                        UseDataSource ? QStringLiteral("true") : QStringLiteral("false"));
}

}  // namespace tavix
