// The application settings: one TSettings per process, owned by the
// application and handed to whoever reads or writes a setting.
#pragma once

#include <QString>

#include "engine/safefile.h"

namespace tavix {

inline constexpr char SettingsFileName[] = "TAVIX.INI";
// The unbranded product's base name; any other spelling counts as branded.
inline constexpr char UnbrandedBaseName[] = "TAVIX";
inline constexpr char BuiltInHomePageUrl[] = "https://tavix.example.org/";

class TSettings {
public:
    QString ProgramFolder;
    QString SettingsFile;  // ProgramFolder + "/TAVIX.INI" (spelt as on disk)
    QString BaseName;      // SYSTEM FILE
    bool MoveRight = true;         // SYSTEM ENTER == "right"
    int PrintRange = 0;            // PRINTER RANGE
    int FirstPage = 1;             // PRINTER DEFAULT
    bool PrintCover = true;        // PRINTER TOPPAGE == "true"
    bool SamePage = true;          // PRINTER ECO == "true"
    bool UseDataSource = false;    // SYSTEM CONNECT == "true"
    bool Backup = true;            // SYSTEM BACKUP == "true": a save keeps the previous version as NAME.bak
    int AutosaveMinutes = 5;       // SYSTEM AUTOSAVE: minutes between recovery copies of a modified document; 0 off

    // Branding values; read only when IsBranded().
    QString ProductName;
    QString CompanyName;
    QString HomePageUrl = QString::fromLatin1(BuiltInHomePageUrl);
    QString ProductVersion;

    // One key of SettingsFile, straight from the disk; def when absent.
    QString ReadSetting(const QString& section, const QString& key, const QString& def) const;
    // Writes one key of SettingsFile at once; false on failure.
    bool WriteSetting(const QString& section, const QString& key, const QString& value) const;

    // Start-up: sets ProgramFolder and SettingsFile, then reads FILE, ENTER,
    // RANGE, DEFAULT, TOPPAGE, ECO, CONNECT, BACKUP and AUTOSAVE in that order. Missing keys take
    // their defaults. Returns an empty text when all is well, otherwise a
    // message for the user (missing file, no [SYSTEM] FILE, bytes that are not
    // CP932); the settings are filled either way.
    QString ReadAtStartup(const QString& programFolder);

    // True unless BaseName is exactly "TAVIX" (letter case counts).
    bool IsBranded() const;
    QString BrandingFile() const;  // ProgramFile(BaseName + ".INI")
    // Reads PRODUCT, CORPORATION, URL and VERSION of [SYSTEM] of the branding
    // file when IsBranded(); a missing file or key leaves the value empty.
    // Returns a message for the user when the branding file is missing or
    // unreadable, else empty. Settings reads stay on SettingsFile throughout.
    QString ApplyBranding();

    // Path of a file of the program folder: the file whose name matches
    // without regard to letter case (the exact spelling wins), or
    // ProgramFolder + "/" + name when there is none.
    QString ProgramFile(const QString& name) const;

    // What the options dialog stores: ENTER ("right"/"bottom"), RANGE,
    // DEFAULT, TOPPAGE and ECO ("true"/"false") from the fields above.
    bool WriteOptions() const;
    // What the data source settings store: CONNECT from UseDataSource.
    bool WriteUseDataSource() const;
    // BACKUP ("true"/"false") and AUTOSAVE from the fields above.
    bool WriteSafety() const;

    // How a document save goes about it: with the backup copy when Backup.
    SafeWriteOptions SaveOptions() const;
};

// "true" in any letter case.
bool SettingIsTrue(const QString& value);

}  // namespace tavix
