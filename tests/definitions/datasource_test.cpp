// The data source settings without a server: the data sources unixODBC
// knows, connect texts, and the switch where it fails or goes back to the
// local database. The switch to a real server is datasource_switch_pg_test.
#include "definitions/datasource.h"

#include "definitions/profile.h"
#include "definitions/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "qstring_printer.h"

namespace tavix {
namespace {

// Replaces the whole content. The QFile closes on return, so the bytes are on disk for whoever
// reads the path next.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// "<missing>" sets a file that cannot be opened apart from one that is empty.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

// Points unixODBC at files of the test's own, through its environment variables: ODBCSYSINI names
// the directory of odbcinst.ini and the system's odbc.ini, ODBCINI names the user's file. The
// result thus does not depend on the sources set up on the machine.
TEST(OdbcDataSources, UserAndSystemSourcesWithTheirDrivers) {
    QTemporaryDir dir;
    // The driver libraries do not exist. Listing the sources must work from the ini files alone,
    // without loading a driver.
    WriteFile(dir.filePath("odbcinst.ini"), "[DrvA]\nDriver=/nonexistent/a.so\n[DrvB]\nDriver=/nonexistent/b.so\n");
    WriteFile(dir.filePath("odbc.ini"), "[共有見積]\nDriver=DrvB\n[shared2]\nDriver=DrvA\n");
    WriteFile(dir.filePath("user.ini"), "[mine]\nDriver=DrvA\nDatabase=x\n");
    const QByteArray oldSys = qgetenv("ODBCSYSINI"), oldIni = qgetenv("ODBCINI");
    qputenv("ODBCSYSINI", dir.path().toLocal8Bit());
    qputenv("ODBCINI", dir.filePath("user.ini").toLocal8Bit());
    QList<TOdbcDataSource> sources;
    QString error;
    // The result is kept and asserted further down. ASSERT_TRUE returns on failure, and the
    // variables would then still point to a directory that is about to be deleted.
    const bool ok = ListOdbcDataSources(sources, &error);
    qputenv("ODBCSYSINI", oldSys);
    qputenv("ODBCINI", oldIni);
    ASSERT_TRUE(ok) << error.toStdString();
    std::vector<std::tuple<QString, QString, bool>> got;
    for (const TOdbcDataSource& s : sources) got.emplace_back(s.Name, s.Driver, s.System);
    // The user's source comes first and is not marked as a system one; the system's follow in the
    // order of their file. The driver is the section name in odbcinst.ini, not the library path.
    EXPECT_EQ(got, (std::vector<std::tuple<QString, QString, bool>>{
                       {"mine", "DrvA", false}, {"共有見積", "DrvB", true}, {"shared2", "DrvA", true}}));
}

TEST(OdbcDataSources, ConnectTexts) {
    EXPECT_EQ(DsnConnectText("sales"), "ODBC;DSN=sales;");
    // Traces the rules by example. " odbc;DSN=sales;UID=u " loses its outer blanks, and its prefix
    // is accepted in small letters and left so. "DATABASE=x;SERVER=y" gets the prefix but names
    // neither a DSN nor a DRIVER, and "DSN=" without a value does not count as naming one.
    const struct {
        const char* in;
        const char* normalised;
        bool names;
    } cases[] = {
        {"DSN=sales", "ODBC;DSN=sales", true},
        {" odbc;DSN=sales;UID=u ", "odbc;DSN=sales;UID=u", true},
        {"DRIVER={PostgreSQL};SERVER=db", "ODBC;DRIVER={PostgreSQL};SERVER=db", true},
        {"ODBC;", "ODBC;", false},
        {"ODBC;DSN=;", "ODBC;DSN=;", false},
        {"DATABASE=x;SERVER=y", "ODBC;DATABASE=x;SERVER=y", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormalisedConnectText(c.in), c.normalised) << c.in;
        // The check is given the normalised text, so what is tested is the two functions in
        // sequence.
        EXPECT_EQ(NamesDataSource(NormalisedConnectText(c.in)), c.names) << c.in;
    }
}

// Starts in the opposite state to the server fixture: CONNECT=true and a link file are there, as
// after an earlier successful switch. Every test must therefore end with them undone, which
// ExpectLocal checks as a whole.
class DataSourceSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        settings_.ProgramFolder = dir_.path();
        settings_.SettingsFile = File("TAVIX.INI");
        settings_.BaseName = "TAVIX";
        // The comment line and the second section are there to be kept: the switch may change the
        // value of CONNECT and nothing else.
        WriteFile(settings_.SettingsFile, "[SYSTEM]\r\nFILE=TAVIX\r\nCONNECT=true\r\n; kept\r\n[PRINTER]\r\nECO=true\r\n");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "switch-fixture");
            db.setDatabaseName(File("USER.db"));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // The marker row proves that the file made here was opened, and not a new database at
            // the same path.
            ASSERT_TRUE(q.exec("CREATE TABLE marker (what TEXT)"));
            ASSERT_TRUE(q.exec("INSERT INTO marker VALUES ('local')"));
            db.close();
        }
        QSqlDatabase::removeDatabase("switch-fixture");
        ASSERT_TRUE(WriteConnectFile(File("CONNECT.DLK"), TConnectFile{"ODBC;DSN=old;", {{"t", "t"}}}));
        // Where file names are case-sensitive this is a second file beside CONNECT.DLK. Both
        // spellings have to be deleted.
        WriteFile(File("connect.dlk"), "another spelling");
        hooks_.Messages = [this](MsgIcon icon, const QString& text) { messages_.emplace_back(icon, text); };
    }
    QString File(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    // Uses the connection left open by the switch, so it also fails when that connection is not
    // usable.
    QString Marker() const {
        QSqlQuery q(db_.UserDb());
        if (!q.exec("SELECT what FROM marker") || !q.next()) return "<none>";
        return q.value(0).toString();
    }
    // The full local state in one place: the result, the settings in memory and on disk, the open
    // database, and no link file left in the folder.
    void ExpectLocal(const TDataSourceSwitch& r) {
        EXPECT_FALSE(r.Connected);
        EXPECT_TRUE(r.UserDbOpen) << r.UserDbError.toStdString();
        EXPECT_FALSE(settings_.UseDataSource);
        EXPECT_EQ(ReadProfileString(settings_.SettingsFile, "SYSTEM", "CONNECT", "?"), "false");
        // Compares the file byte by byte, so a lost comment, changed line endings or reordered
        // sections show up, which reading the key alone would miss.
        EXPECT_EQ(ReadFile(settings_.SettingsFile),
                  "[SYSTEM]\r\nFILE=TAVIX\r\nCONNECT=false\r\n; kept\r\n[PRINTER]\r\nECO=true\r\n");
        EXPECT_TRUE(db_.IsUserDbOpen());
        EXPECT_FALSE(db_.UsingDataSource());
        EXPECT_EQ(db_.UserDbPath(), File("USER.db"));
        EXPECT_EQ(Marker(), "local");
        EXPECT_EQ(QDir(dir_.path()).entryList({"*.dlk", "*.DLK"}, QDir::Files), QStringList());
    }

    QTemporaryDir dir_;
    TSettings settings_;
    TDBConnection db_;
    TDataSourceHooks hooks_;
    std::vector<std::pair<MsgIcon, QString>> messages_;
};

TEST_F(DataSourceSwitchTest, UncheckingDeletesTheLinkFileAndReopensTheLocalDatabase) {
    // Brings the settings in memory in line with CONNECT=true in the file, so that the switch
    // really has something to turn off.
    settings_.UseDataSource = true;
    int chosen = 0;
    // Counts its calls and then answers as a cancelled chooser. Unchecking must not ask for a
    // source at all.
    hooks_.ChooseSource = [&](QString&) { return ++chosen, false; };
    const TDataSourceSwitch r = SwitchDataSource(db_, settings_, false, hooks_);
    ExpectLocal(r);
    EXPECT_EQ(chosen, 0);
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(r.Message.isEmpty());
}

// The failures come at different stages: nothing chosen, a text that names no source, a source
// unixODBC does not know, and a server that cannot be reached. All must end in the same local
// state with one warning.
TEST_F(DataSourceSwitchTest, ASourceThatCannotBeUsedReportsTheFailureAndKeepsTheLocalDatabase) {
    const QString closedPort = "DRIVER={/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so};SERVER=127.0.0.1;PORT=1;"
                               "DATABASE=x;UID=u";
    const struct {
        const char* what;
        bool choose;
        QString connect;
        const char* detail;
    } cases[] = {
        {"chooser cancelled", false, "", "選ばれ"},
        {"no DSN nor DRIVER", true, "ODBC;", "DSN="},
        {"a data source that is not configured", true, "DSN=tavix-no-such-source", ""},
        {"a server that does not answer", true, closedPort, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages_.clear();
        // The round before deleted the link file, so it is written again to have each case start
        // with an old link to remove.
        ASSERT_TRUE(WriteConnectFile(File("CONNECT.DLK"), TConnectFile{"ODBC;DSN=old;", {{"t", "t"}}}));
        bool progressShown = false;
        hooks_.ChooseSource = [&](QString& connect) {
            connect = c.connect;
            return c.choose;
        };
        // Keeps only the last state it was told, so the check at the end of the round says that no
        // progress display is left open.
        hooks_.ShowProgress = [&](bool shown) { progressShown = shown; };
        const TDataSourceSwitch r = SwitchDataSource(db_, settings_, true, hooks_);
        ExpectLocal(r);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].first, MsgIcon::Warning);
        EXPECT_FALSE(r.Detail.isEmpty());
        // The reason is the message's second line.
        EXPECT_EQ(messages_[0].second, "データ ソースの設定に失敗しました。\n" + r.Detail.trimmed());
        // The caller gets the same text as the message hook, so either can be used to show it.
        EXPECT_EQ(r.Message, messages_[0].second);
        EXPECT_TRUE(r.Detail.contains(QString::fromUtf8(c.detail))) << r.Detail.toStdString();
        EXPECT_FALSE(progressShown);
    }
}

// Going back to the local database fails when USER.db is gone. The error must name the file, and
// no empty database may be opened in its place. ExpectLocal does not fit here because it requires
// an open database.
TEST_F(DataSourceSwitchTest, MissingLocalDatabaseIsReported) {
    QFile::remove(File("USER.db"));
    const TDataSourceSwitch r = SwitchDataSource(db_, settings_, false, hooks_);
    EXPECT_FALSE(r.UserDbOpen);
    EXPECT_TRUE(r.UserDbError.contains("USER.db")) << r.UserDbError.toStdString();
    EXPECT_FALSE(db_.IsUserDbOpen());
    // The setting is written even though the open failed, so the choice of the local database is
    // not lost with it.
    EXPECT_EQ(ReadProfileString(settings_.SettingsFile, "SYSTEM", "CONNECT", "?"), "false");
}

}  // namespace
}  // namespace tavix
