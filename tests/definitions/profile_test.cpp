/*
 * Checks reading and writing of INI-style profile files by running ReadProfileString and
 * WriteProfileString against real files in a temporary directory. The fixture keeps two routes to
 * the same file: Put and Get move raw bytes, while Read and Write go through the functions under
 * test. A test can therefore set up exact bytes and check the parsed value, or write a value and
 * check the exact bytes left on disk. Source text is UTF-8 and the files are CP932, so Japanese
 * text placed in raw bytes passes through Sjis first.
 */
#include "definitions/profile.h"

#include "engine/encoding.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <string>

namespace tavix {
namespace {

// Uses EXPECT_TRUE because ASSERT_TRUE needs a function returning void. A failed conversion is
// recorded, and the test goes on with whatever out holds.
std::string Sjis(const char* utf8) {
    std::string out;
    EXPECT_TRUE(Utf8ToCp932(utf8, out));
    return out;
}

class ProfileTest : public ::testing::Test {
protected:
    QString Path(const QString& name = QStringLiteral("TEST.INI")) const { return QDir(dir_.path()).filePath(name); }

    // WriteOnly truncates, so a second Put replaces the file and leaves no old tail. The file is
    // not opened in text mode, so CR, LF and NUL bytes land exactly as given. A failed ASSERT
    // leaves Put but not the calling test.
    void Put(const std::string& bytes, const QString& name = QStringLiteral("TEST.INI")) const {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    // The marker text keeps a file that cannot be opened apart from an empty one, which gives "".
    std::string Get(const QString& name = QStringLiteral("TEST.INI")) const {
        QFile f(Path(name));
        if (!f.open(QIODevice::ReadOnly)) return "<missing>";
        const QByteArray b = f.readAll();
        return std::string(b.constData(), static_cast<size_t>(b.size()));
    }

    // The default "<def>" is a text no test file holds, so a result of "<def>" means the key was
    // not found, while "" means it is there with an empty value.
    QString Read(const char* section, const char* key, const char* def = "<def>") const {
        return ReadProfileString(Path(), QString::fromUtf8(section), QString::fromUtf8(key), QString::fromUtf8(def));
    }

    bool Write(const char* section, const char* key, const QString& value, QString* error = nullptr) const {
        return WriteProfileString(Path(), QString::fromUtf8(section), QString::fromUtf8(key), value, error);
    }

    // GoogleTest builds a new fixture for each test, so each starts with an empty directory, which
    // is removed again with the fixture.
    QTemporaryDir dir_;
};

TEST_F(ProfileTest, ReadsKeysByTheProfileRules) {
    // Order matters here: the second FILE and the second [SYSTEM] must come after the first ones,
    // or the cases for duplicates would prove nothing.
    const std::string file =
        "; settings\r\n"
        "[SYSTEM]\r\n"
        "FILE=SAMPLE\r\n"
        "  Enter  =  right  \r\n"
        "QUOTED=\"a b \"\r\n"
        "SINGLE='x'\r\n"
        "HALF=\"open\r\n"
        "EMPTY=\r\n"
        ";CONNECT=true\r\n"
        "EQ=a=b\r\n"
        "FILE=SECOND\r\n"
        "NAME=" + Sjis("品名＝規格") + "\r\n"
        "[ printer ] trailing words\r\n"
        "RANGE=2\r\n"
        "[SYSTEM]\r\n"
        "LATER=1\r\n"
        "[OTHER]\r\n"
        "ONLY=here\r\n";
    Put(file);
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"SYSTEM", "FILE", "SAMPLE"},      // first of two equal keys
        {"system", "file", "SAMPLE"},      // names ignore letter case
        {"SYSTEM", "ENTER", "right"},      // blanks around key and value dropped
        {"SYSTEM", "QUOTED", "a b "},      // one pair of quotes removed
        {"SYSTEM", "SINGLE", "x"},
        {"SYSTEM", "HALF", "\"open"},      // unmatched quote stays
        {"SYSTEM", "EMPTY", ""},           // present but empty is not the default
        {"SYSTEM", "CONNECT", "<def>"},    // commented out
        {"SYSTEM", "EQ", "a=b"},           // split at the first '='
        {"SYSTEM", "NAME", "品名＝規格"},  // CP932 on disk
        {"PRINTER", "RANGE", "2"},         // header with blanks and trailing text
        {"SYSTEM", "LATER", "<def>"},      // only the first [SYSTEM] counts
        {"SYSTEM", "ONLY", "<def>"},       // keys of other sections are not seen
        {"OTHER", "ONLY", "here"},
        {"MISSING", "FILE", "<def>"},
        {"SYSTEM", "", "<def>"},
    };
    // All cases fail on the same source line, so the section and key are printed to tell them
    // apart.
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.section, c.key), QString::fromUtf8(c.expected)) << c.section << " " << c.key;
}

TEST_F(ProfileTest, ReadsOddlyShapedFiles) {
    const struct {
        const char* what;
        // A std::string, not a char pointer, because one case begins with NUL bytes and would
        // otherwise end at once. That case passes its length: 4 junk bytes, 2 for the line end, 8
        // + 2 for the header, 1 + 2 for the stray byte, and 6 + 2 for FILE=A make 27. Editing the
        // literal means counting again.
        std::string bytes;
        const char* expected;
    } cases[] = {
        {"LF only", "[SYSTEM]\nFILE=A\n", "A"},
        {"no final line end", "[SYSTEM]\r\nFILE=A", "A"},
        {"UTF-8 BOM before the first section", "\xEF\xBB\xBF[SYSTEM]\r\nFILE=A\r\n", "A"},
        {"no SYSTEM section", "FILE=A\r\n[PRINTER]\r\nFILE=B\r\n", "<def>"},
        {"key before any section", "FILE=A\r\n", "<def>"},
        {"header without closing bracket", "[SYSTEM\r\nFILE=A\r\n", "A"},
        {"empty file", "", "<def>"},
        {"NUL bytes and junk", std::string("\0\0\xFF\xFE\r\n[SYSTEM]\r\n\x81\r\nFILE=A\r\n", 27), "A"},
        {"tab around value", "[SYSTEM]\r\nFILE=\tA\t\r\n", "A"},
    };
    for (const auto& c : cases) {
        Put(c.bytes);
        EXPECT_EQ(Read("SYSTEM", "FILE"), QString::fromUtf8(c.expected)) << c.what;
    }
}

// One info record is reused for all the reads, so these checks also show that each call sets the
// fields anew instead of keeping the last result.
TEST_F(ProfileTest, ReportsWhatItFound) {
    ProfileReadInfo info;
    // Nothing has been Put yet, so the file does not exist.
    EXPECT_EQ(ReadProfileString(Path(), "SYSTEM", "FILE", "d", &info), "d");
    EXPECT_FALSE(info.FileFound);

    // A byte that is not CP932 spoils its own line only.
    Put("[SYSTEM]\r\nBAD=\x85\xFF\r\nFILE=A\r\n");
    EXPECT_EQ(ReadProfileString(Path(), "SYSTEM", "FILE", "d", &info), "A");
    EXPECT_TRUE(info.FileFound);
    EXPECT_TRUE(info.SectionFound);
    EXPECT_TRUE(info.KeyFound);
    EXPECT_FALSE(info.Clean);
    EXPECT_EQ(info.FirstBadLine, 2);

    Put("[PRINTER]\r\nRANGE=1\r\n");
    EXPECT_EQ(ReadProfileString(Path(), "SYSTEM", "FILE", "d", &info), "d");
    EXPECT_TRUE(info.FileFound);
    EXPECT_FALSE(info.SectionFound);
    EXPECT_TRUE(info.Clean);
    EXPECT_EQ(info.FirstBadLine, 0);

    // A folder where the file should be reads as a missing file.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("FOLDER.INI"));
    EXPECT_EQ(ReadProfileString(Path("FOLDER.INI"), "SYSTEM", "FILE", "d", &info), "d");
    EXPECT_FALSE(info.FileFound);
}

// The read limit is 254 characters, not bytes: 300 kanji take 600 bytes in CP932, yet 254 whole
// characters come back, the same as for ASCII. The value of exactly 254 shows that the limit
// itself still fits.
TEST_F(ProfileTest, LongValuesAreCutToTheReadBuffer) {
    const std::string ascii(300, 'x');
    std::string kanji;
    for (int i = 0; i < 300; ++i) kanji += "漢";
    Put("[SYSTEM]\r\nA=" + ascii + "\r\nK=" + Sjis(kanji.c_str()) + "\r\nS=" + std::string(254, 'y') + "\r\n");
    EXPECT_EQ(Read("SYSTEM", "A"), QString(254, u'x'));
    EXPECT_EQ(Read("SYSTEM", "K"), QString(254, u'漢'));
    EXPECT_EQ(Read("SYSTEM", "S"), QString(254, u'y'));
}

TEST_F(ProfileTest, WriteReplacesOneLineAndKeepsEveryOtherByte) {
    // Holds bytes that are not valid CP932 in a line the write does not touch. Decoding and
    // re-encoding the whole file would change them, so the writer has to carry other lines over as
    // bytes.
    const std::string before =
        "; comment \x81\x40 kept\r\n"
        "[SYSTEM]\r\n"
        "FILE=SAMPLE\r\n"
        "ENTER = right\r\n"
        "UNKNOWN=\x85\xFF odd bytes\r\n"
        "\r\n"
        "[PRINTER]\r\n"
        "RANGE=0\r\n";
    Put(before);
    // The key is matched without regard to case, but the line is rewritten with the caller's
    // spelling and without blanks around '='. The section header keeps its own spelling.
    ASSERT_TRUE(Write("system", "enter", QStringLiteral("bottom")));
    std::string expected = before;
    // 13 is the length of "ENTER = right", without its line end, which must survive.
    expected.replace(expected.find("ENTER = right"), 13, "enter=bottom");
    EXPECT_EQ(Get(), expected);
    EXPECT_EQ(Read("SYSTEM", "ENTER"), "bottom");

    ASSERT_TRUE(Write("PRINTER", "RANGE", QStringLiteral("規格")));
    // Builds on the text expected after the first write, so the comparison also shows that the
    // earlier edit is still there.
    expected.replace(expected.find("RANGE=0"), 7, "RANGE=" + Sjis("規格"));
    EXPECT_EQ(Get(), expected);
    EXPECT_EQ(Read("PRINTER", "RANGE"), "規格");
}

TEST_F(ProfileTest, WriteAddsKeysAndSections) {
    Put("[SYSTEM]\r\nFILE=A\r\n\r\n[PRINTER]\r\nRANGE=0");
    // The new key goes after the section's last key and before the blank line that parts the
    // sections. The unfinished last line belongs to another section and stays as it is.
    ASSERT_TRUE(Write("SYSTEM", "CONNECT", QStringLiteral("true")));
    EXPECT_EQ(Get(), "[SYSTEM]\r\nFILE=A\r\nCONNECT=true\r\n\r\n[PRINTER]\r\nRANGE=0");
    // The last line had no line end; the new key gets one.
    ASSERT_TRUE(Write("PRINTER", "ECO", QStringLiteral("false")));
    EXPECT_EQ(Get(), "[SYSTEM]\r\nFILE=A\r\nCONNECT=true\r\n\r\n[PRINTER]\r\nRANGE=0\r\nECO=false\r\n");
    // A new section is appended at the end of the file, with a blank line before its header.
    ASSERT_TRUE(Write("NEW", "K", QStringLiteral("v")));
    EXPECT_EQ(Get(), "[SYSTEM]\r\nFILE=A\r\nCONNECT=true\r\n\r\n[PRINTER]\r\nRANGE=0\r\nECO=false\r\n\r\n[NEW]\r\nK=v\r\n");

    // A section with no keys yet gets the key right after its header.
    Put("[SYSTEM]\r\n[PRINTER]\r\n");
    ASSERT_TRUE(Write("SYSTEM", "FILE", QStringLiteral("B")));
    EXPECT_EQ(Get(), "[SYSTEM]\r\nFILE=B\r\n[PRINTER]\r\n");

    // An LF-only file stays LF-only.
    Put("[SYSTEM]\nFILE=A\n");
    ASSERT_TRUE(Write("SYSTEM", "ENTER", QStringLiteral("right")));
    EXPECT_EQ(Get(), "[SYSTEM]\nFILE=A\nENTER=right\n");

    // A file cut after the CR of its last line ends that line with LF only.
    Put("[SYSTEM]\r\nFILE=A\r");
    ASSERT_TRUE(Write("SYSTEM", "ENTER", QStringLiteral("right")));
    EXPECT_EQ(Get(), "[SYSTEM]\r\nFILE=A\r\nENTER=right\r\n");
    Put("[SYSTEM]\r\nFILE=A\r");
    // The lone CR is first completed to CR LF, and only then follow the blank line and the new
    // header.
    ASSERT_TRUE(Write("PRINTER", "ECO", QStringLiteral("true")));
    EXPECT_EQ(Get(), "[SYSTEM]\r\nFILE=A\r\n\r\n[PRINTER]\r\nECO=true\r\n");

    // A missing file is created.
    ASSERT_TRUE(WriteProfileString(Path("NEW.INI"), "SYSTEM", "FILE", "X"));
    // A new file gets CR LF line ends and no blank line before its first section.
    EXPECT_EQ(Get("NEW.INI"), "[SYSTEM]\r\nFILE=X\r\n");
}

TEST_F(ProfileTest, WriteRefusesWhatTheFormatCannotHold) {
    const std::string before = "[SYSTEM]\r\nFILE=A\r\n";
    Put(before);
    const struct {
        const char* section;
        const char* key;
        QString value;
    } cases[] = {
        {"SYSTEM", "", QStringLiteral("x")},
        {"", "FILE", QStringLiteral("x")},
        {"SYSTEM", "FILE", QStringLiteral("two\r\nlines")},
        {"SYSTEM", "FILE", QStringLiteral("a\nb")},
        {"SYS]TEM", "FILE", QStringLiteral("x")},
        {"SYSTEM", "K=EY", QStringLiteral("x")},
        {"SYSTEM", "[KEY", QStringLiteral("x")},
        {"SYSTEM", ";KEY", QStringLiteral("x")},
        {"SYSTEM", "FILE", QString::fromUtf8("emoji 😀")},  // no CP932 form
        {"SYSTEM", "FILE", QString::fromUtf8("한국어")},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that a message from an earlier case cannot satisfy the check
        // for this one.
        QString error;
        EXPECT_FALSE(Write(c.section, c.key, c.value, &error)) << c.section << " " << c.key;
        EXPECT_FALSE(error.isEmpty());
    }
    // One comparison after the loop covers all the cases, since a refused write must leave the
    // file's bytes alone.
    EXPECT_EQ(Get(), before);

    QString error;
    ASSERT_TRUE(QDir(dir_.path()).mkdir("FOLDER.INI"));
    EXPECT_FALSE(WriteProfileString(Path("FOLDER.INI"), "SYSTEM", "FILE", "X", &error));
    EXPECT_FALSE(error.isEmpty());
    // A missing file is created, but missing folders above it are not.
    EXPECT_FALSE(WriteProfileString(Path("NO/SUCH/DIR.INI"), "SYSTEM", "FILE", "X", &error));
}

// The write limit is one character above the read limit: of 300 characters, 255 reach the disk and
// 254 are read back.
TEST_F(ProfileTest, WrittenValuesAreCutTo255Characters) {
    ASSERT_TRUE(Write("SYSTEM", "FILE", QString(300, u'z')));
    EXPECT_EQ(Get(), "[SYSTEM]\r\nFILE=" + std::string(255, 'z') + "\r\n");
    EXPECT_EQ(Read("SYSTEM", "FILE"), QString(254, u'z'));
}

// Put and QFile::remove change the file without going through the profile functions, so a value
// cached between calls would show up here as a stale result.
TEST_F(ProfileTest, EveryReadSeesTheDisk) {
    Put("[SYSTEM]\r\nFILE=A\r\n");
    EXPECT_EQ(Read("SYSTEM", "FILE"), "A");
    Put("[SYSTEM]\r\nFILE=B\r\n");
    EXPECT_EQ(Read("SYSTEM", "FILE"), "B");
    ASSERT_TRUE(Write("SYSTEM", "FILE", QStringLiteral("C")));
    EXPECT_EQ(Read("SYSTEM", "FILE"), "C");
    QFile::remove(Path());
    EXPECT_EQ(Read("SYSTEM", "FILE"), "<def>");
}

}  // namespace
}  // namespace tavix
