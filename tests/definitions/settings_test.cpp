/*
 * Checks how TSettings reads and writes the INI files of a program folder, here a temporary one. A
 * test puts down a CP932 file with CRLF line ends, calls ReadAtStartup on the folder and compares
 * the fields; the tests of writing then compare the file itself byte for byte. ReadAtStartup has
 * to come first, since it sets the folder and file that later writes and the branding use. It
 * returns an empty string when all is well and otherwise a message, and the fields hold usable
 * values in both cases.
 */
#include "definitions/settings.h"

#include "engine/encoding.h"
#include "definitions/profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <string>

namespace tavix {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    // Converts the UTF-8 of this source to CP932, so Japanese values arrive in the encoding the
    // reader expects. Text without a CP932 form fails the test and writes nothing.
    void Put(const QString& name, const std::string& utf8) const {
        std::string bytes;
        ASSERT_TRUE(Utf8ToCp932(utf8, bytes));
        PutBytes(name, bytes);
    }
    // Writes by size and not up to a terminator, so zero bytes and broken CP932 can be put down
    // too. Opening for writing empties the file, so a second call replaces the first content.
    void PutBytes(const QString& name, const std::string& bytes) const {
        QFile f(QDir(dir_.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    // Returns the raw bytes without converting them; the texts expected from it are therefore
    // plain ASCII. The marker tells a missing file from an empty one.
    std::string Get(const QString& name) const {
        QFile f(QDir(dir_.path()).filePath(name));
        if (!f.open(QIODevice::ReadOnly)) return "<missing>";
        return f.readAll().toStdString();
    }

    QTemporaryDir dir_;
};

TEST_F(SettingsTest, ReadsEverySettingAtStartUp) {
    // Each value here differs from its default, so a key that was not read would show. ECO=no
    // counts as false because only "true" sets a flag.
    Put("TAVIX.INI",
        "[SYSTEM]\r\nFILE=SAMPLE\r\nENTER=bottom\r\nCONNECT=True\r\nBACKUP=false\r\nAUTOSAVE=12\r\n"
        "[PRINTER]\r\nRANGE=2\r\nDEFAULT=7\r\nTOPPAGE=false\r\nECO=no\r\n");
    TSettings s;
    EXPECT_EQ(s.ReadAtStartup(dir_.path()), QString());
    EXPECT_EQ(s.ProgramFolder, dir_.path());
    EXPECT_EQ(s.SettingsFile, QDir(dir_.path()).filePath("TAVIX.INI"));
    EXPECT_EQ(s.BaseName, "SAMPLE");
    EXPECT_FALSE(s.MoveRight);
    EXPECT_EQ(s.PrintRange, 2);
    EXPECT_EQ(s.FirstPage, 7);
    EXPECT_FALSE(s.PrintCover);
    EXPECT_FALSE(s.SamePage);
    EXPECT_TRUE(s.UseDataSource);
    EXPECT_FALSE(s.Backup);
    EXPECT_FALSE(s.SaveOptions().Backup);
    EXPECT_EQ(s.AutosaveMinutes, 12);
}

TEST_F(SettingsTest, MissingKeysTakeTheirDefaults) {
    Put("TAVIX.INI", "[SYSTEM]\r\nFILE=SAMPLE\r\n");
    TSettings s;
    // Each field starts at something other than its default, which proves that a missing key
    // resets the field and doesn't leave the old value: AutosaveMinutes goes from 0 to 5.
    s.MoveRight = false;
    s.PrintRange = 9;
    s.FirstPage = 9;
    s.PrintCover = false;
    s.SamePage = false;
    s.UseDataSource = true;
    s.Backup = false;
    s.AutosaveMinutes = 0;
    EXPECT_EQ(s.ReadAtStartup(dir_.path()), QString());
    EXPECT_TRUE(s.MoveRight);
    EXPECT_EQ(s.PrintRange, 0);
    EXPECT_EQ(s.FirstPage, 1);
    EXPECT_TRUE(s.PrintCover);
    EXPECT_TRUE(s.SamePage);
    EXPECT_FALSE(s.UseDataSource);
    EXPECT_TRUE(s.Backup);  // a save keeps NAME.bak unless told otherwise
    EXPECT_TRUE(s.SaveOptions().Backup);
    EXPECT_EQ(s.AutosaveMinutes, 5);
}

// BACKUP is a flag like the others; AUTOSAVE a number of minutes, 0 for off,
// anything else the default.
TEST_F(SettingsTest, BackupAndAutosave) {
    // Blanks around a number are ignored, so " 3 " gives 3, while "-2", "abc" and "1.5" give the
    // default 5. A BACKUP that is present but empty is false; the default true is for a missing
    // key.
    const struct {
        const char* backup;
        const char* autosave;
        bool on;
        int minutes;
    } cases[] = {
        {"TRUE", "0", true, 0},   {"true", " 3 ", true, 3},   {"False", "-2", false, 5},
        {"no", "abc", false, 5},  {"", "1.5", false, 5},      {"True", "120", true, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.autosave);
        Put("TAVIX.INI", std::string("[SYSTEM]\r\nFILE=S\r\nBACKUP=") + c.backup + "\r\nAUTOSAVE=" + c.autosave + "\r\n");
        TSettings s;
        s.ReadAtStartup(dir_.path());
        EXPECT_EQ(s.Backup, c.on) << c.backup;
        EXPECT_EQ(s.AutosaveMinutes, c.minutes);
    }
    TSettings s;
    s.ReadAtStartup(dir_.path());
    s.Backup = false;
    s.AutosaveMinutes = 0;
    ASSERT_TRUE(s.WriteSafety());
    // Both keys are rewritten in place over the last case's True and 120, and the lines before
    // them stay as they were.
    EXPECT_EQ(Get("TAVIX.INI"), "[SYSTEM]\r\nFILE=S\r\nBACKUP=false\r\nAUTOSAVE=0\r\n");
}

TEST_F(SettingsTest, ValuesAreComparedWithoutLetterCase) {
    // The number goes into both RANGE and DEFAULT, whose defaults differ, so "abc" must give 0 and
    // 1. Negative numbers are kept. Words must match as a whole: "rightward", "right!" and "true1"
    // don't count, and "0x10" is not read as a number.
    const struct {
        const char* enter;
        const char* flag;
        const char* number;
        bool moveRight;
        bool flagSet;
        int range;
        int firstPage;
    } cases[] = {
        {"right", "true", "3", true, true, 3, 3},
        {"Right", "TRUE", " 12 ", true, true, 12, 12},
        {"RIGHT", "tRuE", "-1", true, true, -1, -1},
        {"bottom", "false", "abc", false, false, 0, 1},
        {"right!", "yes", "1.5", false, false, 0, 1},
        {"", "", "", false, false, 0, 1},
        {"rightward", "true1", "0x10", false, false, 0, 1},
    };
    for (const auto& c : cases) {
        Put("TAVIX.INI", std::string("[SYSTEM]\r\nFILE=S\r\nENTER=") + c.enter + "\r\nCONNECT=" + c.flag +
                             "\r\n[PRINTER]\r\nRANGE=" + c.number + "\r\nDEFAULT=" + c.number +
                             "\r\nTOPPAGE=" + c.flag + "\r\nECO=" + c.flag + "\r\n");
        TSettings s;
        s.ReadAtStartup(dir_.path());
        EXPECT_EQ(s.MoveRight, c.moveRight) << c.enter;
        EXPECT_EQ(s.UseDataSource, c.flagSet) << c.flag;
        EXPECT_EQ(s.PrintCover, c.flagSet) << c.flag;
        EXPECT_EQ(s.SamePage, c.flagSet) << c.flag;
        EXPECT_EQ(s.PrintRange, c.range) << c.number;
        EXPECT_EQ(s.FirstPage, c.firstPage) << c.number;
    }
}

TEST_F(SettingsTest, BadSettingsFilesGiveDefaultsAndAClearMessage) {
    TSettings s;
    QString message = s.ReadAtStartup(dir_.path());  // no file at all
    EXPECT_TRUE(message.contains("TAVIX.INI")) << message.toStdString();
    EXPECT_TRUE(s.BaseName.isEmpty());
    EXPECT_TRUE(s.MoveRight);
    EXPECT_EQ(s.FirstPage, 1);

    // A missing [SYSTEM] is reported, but the other sections are still read, so DEFAULT=4 arrives.
    Put("TAVIX.INI", "[PRINTER]\r\nDEFAULT=4\r\n");
    message = s.ReadAtStartup(dir_.path());
    EXPECT_TRUE(message.contains("[SYSTEM]")) << message.toStdString();
    EXPECT_EQ(s.FirstPage, 4);

    // The same holds inside the section: without FILE there is a message, and ENTER still takes
    // effect.
    Put("TAVIX.INI", "[SYSTEM]\r\nENTER=bottom\r\n");
    message = s.ReadAtStartup(dir_.path());
    EXPECT_TRUE(message.contains("FILE")) << message.toStdString();
    EXPECT_FALSE(s.MoveRight);

    PutBytes("TAVIX.INI", std::string("\xFF\xFE\x00\x85\r\n[SYSTEM]\r\nFILE=S\x81\r\n", 25));
    message = s.ReadAtStartup(dir_.path());
    EXPECT_TRUE(message.contains("CP932")) << message.toStdString();
    EXPECT_TRUE(message.contains("1 行目")) << message.toStdString();
    EXPECT_TRUE(s.BaseName.startsWith("S"));

    // The same object reads a good file without a message, so earlier trouble doesn't stick.
    Put("TAVIX.INI", "[SYSTEM]\r\nFILE=S\r\n");
    EXPECT_EQ(s.ReadAtStartup(dir_.path()), QString());
}

TEST_F(SettingsTest, BrandingIsReadOnlyForOtherBaseNames) {
    Put("TAVIX.INI", "[SYSTEM]\r\nFILE=TAVIX\r\n");
    Put("TAVIX.INI.bak", "");
    TSettings s;
    s.ReadAtStartup(dir_.path());
    // Spelled exactly in capitals, this base name means no branding: ApplyBranding reports nothing
    // and the built-in home page stays.
    EXPECT_FALSE(s.IsBranded());
    EXPECT_EQ(s.ApplyBranding(), QString());
    EXPECT_TRUE(s.ProductName.isEmpty());
    EXPECT_EQ(s.HomePageUrl, QString::fromLatin1(BuiltInHomePageUrl));

    // The lower-case spelling is branded and its own file is used.
    Put("TAVIX.INI", "[SYSTEM]\r\nFILE=tavix\r\nPRODUCT=not this one\r\n");
    // This needs a file system that tells letter case apart. Elsewhere this file would replace
    // TAVIX.INI, and the PRODUCT check at the end of this step would fail. The PRODUCT under
    // [OTHER] must not be picked up.
    Put("tavix.INI",
        "[SYSTEM]\r\nFILE=tavix\r\nPRODUCT=見積くん\r\nCORPORATION=見積社\r\nURL=https://mitsumori.example/\r\n"
        "VERSION=3.1\r\n[OTHER]\r\nPRODUCT=wrong\r\n");
    s = TSettings{};
    s.ReadAtStartup(dir_.path());
    EXPECT_TRUE(s.IsBranded());
    EXPECT_EQ(s.BrandingFile(), QDir(dir_.path()).filePath("tavix.INI"));
    EXPECT_EQ(s.ApplyBranding(), QString());
    EXPECT_EQ(s.ProductName, "見積くん");
    EXPECT_EQ(s.CompanyName, "見積社");
    EXPECT_EQ(s.HomePageUrl, "https://mitsumori.example/");
    EXPECT_EQ(s.ProductVersion, "3.1");
    // Settings reads stay on TAVIX.INI.
    EXPECT_EQ(s.ReadSetting("SYSTEM", "PRODUCT", ""), "not this one");

    // No branding file: the values become empty and the user is told.
    Put("TAVIX.INI", "[SYSTEM]\r\nFILE=ACME\r\n");
    s = TSettings{};
    s.ReadAtStartup(dir_.path());
    const QString message = s.ApplyBranding();
    EXPECT_TRUE(message.contains("ACME.INI")) << message.toStdString();
    EXPECT_TRUE(s.ProductName.isEmpty());
    // The built-in address is not used as a fallback here, unlike in the unbranded case.
    EXPECT_TRUE(s.HomePageUrl.isEmpty());
}

// Like every other file of the program folder, the settings and branding
// files are found whatever the letter case of their names on disk.
TEST_F(SettingsTest, SettingsAndBrandingFilesAreFoundWithoutLetterCase) {
    Put("tavix.ini", "[SYSTEM]\r\nFILE=Acme\r\nENTER=bottom\r\n");
    Put("ACME.ini", "[SYSTEM]\r\nPRODUCT=見積くん\r\n");
    TSettings s;
    EXPECT_EQ(s.ReadAtStartup(dir_.path()), QString());
    EXPECT_EQ(s.SettingsFile, QDir(dir_.path()).filePath("tavix.ini"));
    EXPECT_EQ(s.BaseName, "Acme");
    EXPECT_FALSE(s.MoveRight);
    EXPECT_EQ(s.BrandingFile(), QDir(dir_.path()).filePath("ACME.ini"));
    EXPECT_EQ(s.ApplyBranding(), QString());
    EXPECT_EQ(s.ProductName, "見積くん");
    // Writes go to the file that was found, not to a new one beside it.
    ASSERT_TRUE(s.WriteUseDataSource());
    // CONNECT was missing, so it is added at the end of its section, with the default false.
    EXPECT_EQ(Get("tavix.ini"), "[SYSTEM]\r\nFILE=Acme\r\nENTER=bottom\r\nCONNECT=false\r\n");
    EXPECT_EQ(Get("TAVIX.INI"), "<missing>");
}

TEST_F(SettingsTest, OptionsAreWrittenBackOneKeyAtATime) {
    Put("TAVIX.INI", "; kept\r\n[SYSTEM]\r\nFILE=SAMPLE\r\nENTER=right\r\nMINE=kept\r\n");
    TSettings s;
    s.ReadAtStartup(dir_.path());
    s.MoveRight = false;
    s.PrintRange = 1;
    s.FirstPage = 12;
    s.PrintCover = false;
    s.SamePage = true;
    s.UseDataSource = true;
    ASSERT_TRUE(s.WriteOptions());
    ASSERT_TRUE(s.WriteUseDataSource());
    // ENTER is replaced where it stood, while the comment line and the unknown key MINE survive.
    // CONNECT is written last but still lands at the end of [SYSTEM], before the blank line and
    // the [PRINTER] section that WriteOptions added.
    EXPECT_EQ(Get("TAVIX.INI"),
              "; kept\r\n[SYSTEM]\r\nFILE=SAMPLE\r\nENTER=bottom\r\nMINE=kept\r\nCONNECT=true\r\n\r\n"
              "[PRINTER]\r\nRANGE=1\r\nDEFAULT=12\r\nTOPPAGE=false\r\nECO=true\r\n");

    TSettings again;
    again.ReadAtStartup(dir_.path());
    EXPECT_FALSE(again.MoveRight);
    EXPECT_EQ(again.PrintRange, 1);
    EXPECT_EQ(again.FirstPage, 12);
    EXPECT_FALSE(again.PrintCover);
    EXPECT_TRUE(again.SamePage);
    EXPECT_TRUE(again.UseDataSource);

    // A write by one holder is seen by the next read of another.
    ASSERT_TRUE(again.WriteSetting("SYSTEM", "CONNECT", "false"));
    // ReadSetting goes to the file and not to the fields, so s sees the new value without another
    // ReadAtStartup. A "?" would mean the key is gone.
    EXPECT_EQ(s.ReadSetting("SYSTEM", "CONNECT", "?"), "false");
}

TEST_F(SettingsTest, FailedWritesReturnFalse) {
    TSettings s;
    // The folder doesn't exist, so the file can't be created, and each kind of write has to report
    // that.
    s.ReadAtStartup(QDir(dir_.path()).filePath("no-such-folder"));
    EXPECT_FALSE(s.WriteSetting("SYSTEM", "ENTER", "right"));
    EXPECT_FALSE(s.WriteOptions());
    EXPECT_FALSE(s.WriteUseDataSource());
}

}  // namespace
}  // namespace tavix
