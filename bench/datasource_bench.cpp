// Linking the tables of a data source: a database of 200 tables, linked into
// "CONNECT.DLK" by the data source settings and opened as the user database.
// The source is an SQLite file through unixODBC's SQLite driver in every run,
// and the PostgreSQL server of scripts/pg-run when it is there.
// Run: scripts/bench, or scripts/pg-run BUILD/bench/datasource_bench [work folder].
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "definitions/datasource.h"
#include "definitions/settings.h"

using namespace tavix;

namespace {

// Shared by the SQLite file and the server database, so both runs link the same number of tables
// and their figures can be compared.
constexpr int Tables = 200;

// On failure the statement and the driver's message go to stderr. The false result lets callers
// chain statements with || and stop at the first one that fails.
bool Run(QSqlQuery& q, const QString& sql) {
    if (q.exec(sql)) return true;
    std::fprintf(stderr, "%s: %s\n", sql.toUtf8().constData(), q.lastError().text().toUtf8().constData());
    return false;
}

// The SQLite driver's library: scripts/pg-run's own odbcinst.ini does not
// name it.
QString SqliteDriver() {
    // Searches the multiarch folders, such as x86_64-linux-gnu, and takes the first that holds the
    // library. The path is returned in braces, the ODBC way of quoting a value in a connection
    // string.
    const QDir lib(QStringLiteral("/usr/lib"));
    for (const QString& arch : lib.entryList({QStringLiteral("*-linux-gnu")}, QDir::Dirs)) {
        const QString so = lib.filePath(arch + QStringLiteral("/odbc/libsqlite3odbc.so"));
        if (QFile::exists(so)) return u'{' + so + u'}';
    }
    // With no library file found, the driver is given by name, which unixODBC has to look up in
    // its odbcinst.ini.
    return QStringLiteral("{SQLite3}");
}

// Links the source of connect five times, then switches to it five times;
// prints the medians.
bool Measure(const QString& work, const QString& what, const QString& connect, const LoginPrompt& login) {
    // Both sources use this same folder in turn. It is emptied first, so nothing left by an
    // earlier or failed run takes part in the measurement.
    const QString folder = work + "/tavix-datasource-bench";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    {
        // The inner block closes the file, and so flushes it, before ReadAtStartup reads the
        // folder below.
        QFile ini(folder + "/TAVIX.INI");
        ini.open(QIODevice::WriteOnly);
        ini.write("[SYSTEM]\r\nFILE=TAVIX\r\nCONNECT=false\r\n");
    }
    {
        // The handle lives only in this block, and the temporary query ends with its statement. Qt
        // warns and leaves queries invalid if removeDatabase is called while a connection is still
        // in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench-local");
        db.setDatabaseName(folder + "/USER.db");
        db.open();
        QSqlQuery(db).exec("CREATE TABLE 材料 (コード TEXT)");
        db.close();
    }
    QSqlDatabase::removeDatabase("bench-local");
    TSettings settings;
    settings.ReadAtStartup(folder);

    constexpr int Runs = 5;
    std::vector<double> link, whole;
    int linked = 0;
    for (int i = 0; i < Runs; ++i) {
        // Each round takes two times: BuildConnectFile alone, then the whole switch, which
        // includes linking again.
        QElapsedTimer t;
        t.start();
        TLinkResult result;
        if (!BuildConnectFile(folder + "/CONNECT.DLK", connect, login, {}, &result)) {
            std::fprintf(stderr, "linking failed: %s\n", result.Error.toUtf8().constData());
            return false;
        }
        // Nanoseconds to milliseconds with the fraction kept: 1,500,000 ns gives 1.5.
        link.push_back(t.nsecsElapsed() / 1e6);
        linked = static_cast<int>(result.Tables.size());

        // A new connection object for each round, so no round starts with the one the previous
        // round opened.
        TDBConnection db;
        TDataSourceHooks hooks;
        // Answers at once in place of a user choosing a source, so no waiting time enters the
        // figure. The lambda refers to connect, which outlives the call.
        hooks.ChooseSource = [&](QString& c) {
            c = connect;
            return true;
        };
        hooks.Login = login;
        // Restarted after the hooks are set up, so the second figure covers SwitchDataSource only.
        t.restart();
        const TDataSourceSwitch s = SwitchDataSource(db, settings, true, hooks);
        whole.push_back(t.nsecsElapsed() / 1e6);
        if (!s.Connected) {
            std::fprintf(stderr, "switch failed: %s\n", s.Detail.toUtf8().constData());
            return false;
        }
    }
    // After sorting, index Runs / 2 = 2 is the middle of the five times and back() is the slowest.
    std::sort(link.begin(), link.end());
    std::sort(whole.begin(), whole.end());
    std::printf("%s: link %d tables into CONNECT.DLK           %7.1f ms median (max %.1f ms)\n",
                what.toUtf8().constData(), linked, link[Runs / 2], link.back());
    std::printf("%s: data source switch (link + open)       %7.1f ms median (max %.1f ms; target <= 2000)\n",
                what.toUtf8().constData(), whole[Runs / 2], whole.back());
    QDir(folder).removeRecursively();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt needs an application object before it can load its SQL driver plugins.
    QCoreApplication app(argc, argv);
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();

    // An SQLite file of 200 tables, reached through unixODBC.
    {
        const QString file = work + "/tavix-datasource-bench-source.db";
        // A file left by an earlier run already holds the tables, and CREATE TABLE would fail on
        // them.
        QFile::remove(file);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench-source");
            db.setDatabaseName(file);
            if (!db.open()) return 1;
            QSqlQuery q(db);
            for (int i = 1; i <= Tables; ++i) {
                // The number is padded with zeros to three digits: 7 gives 資材007, 200 gives 資材200.
                const QString t = QStringLiteral("資材%1").arg(i, 3, 10, QChar(u'0'));
                if (!Run(q, QStringLiteral("CREATE TABLE \"%1\" (コード text, 品名 text, 単価 numeric)").arg(t)) ||
                    !Run(q, QStringLiteral("INSERT INTO \"%1\" VALUES ('A', '品', 1)").arg(t)))
                    return 1;
            }
            // Assigning an empty query drops q's hold on the connection before it is closed. The
            // handle db goes at the end of the block, so removeDatabase finds no user left.
            q = QSqlQuery();
            db.close();
        }
        QSqlDatabase::removeDatabase("bench-source");
        const bool ok = Measure(work, QStringLiteral("SQLite"), QStringLiteral("DRIVER=") + SqliteDriver() + QStringLiteral(";Database=") + file, {});
        // Deleted before ok is tested, so a failed measurement does not leave the source file
        // behind.
        QFile::remove(file);
        if (!ok) return 1;
    }

    const QString driver = qEnvironmentVariable("TAVIX_PG_DRIVER_CONNECT");
    const QString password = qEnvironmentVariable("TAVIX_DB_PASSWORD");
    // Without both variables the server part is skipped with exit code 0, so a machine without the
    // server still counts as a successful run.
    if (driver.isEmpty() || password.isEmpty()) {
        std::printf("linking %d server tables: skipped (needs the server of scripts/pg-run)\n", Tables);
        return 0;
    }
    // Supplies only the password and leaves the other fields of the login as they came.
    const LoginPrompt login = [&](const QString&, const QString&, TLogin& l) {
        l.Password = password;
        return true;
    };
    QString connect = driver;
    // The match is case-sensitive and must be exact; a string that names its database in another
    // form stays unchanged.
    connect.replace(QStringLiteral("DATABASE=tavixdata"), QStringLiteral("DATABASE=tavix_bench"));

    // The database of 200 tables, each a small master table.
    {
        QString error;
        // PostgreSQL cannot drop the database a session is connected to, so tavix_bench is dropped
        // and created from the original database.
        if (!OpenOdbcDatabase("bench-admin", driver, login, &error)) {
            std::fprintf(stderr, "server: %s\n", error.toUtf8().constData());
            return 1;
        }
        {
            // The false argument fetches the connection without trying to open it again. The block
            // ends the query and the handle before removeDatabase.
            QSqlQuery q(QSqlDatabase::database("bench-admin", false));
            if (!Run(q, "DROP DATABASE IF EXISTS tavix_bench") || !Run(q, "CREATE DATABASE tavix_bench")) return 1;
        }
        QSqlDatabase::removeDatabase("bench-admin");
        if (!OpenOdbcDatabase("bench-fill", connect, login, &error)) {
            std::fprintf(stderr, "server: %s\n", error.toUtf8().constData());
            return 1;
        }
        {
            QSqlQuery q(QSqlDatabase::database("bench-fill", false));
            for (int i = 1; i <= Tables; ++i) {
                const QString t = QStringLiteral("資材%1").arg(i, 3, 10, QChar(u'0'));
                if (!Run(q, QStringLiteral("CREATE TABLE \"%1\" (コード text, 品名 text, 単価 numeric)").arg(t)) ||
                    !Run(q, QStringLiteral("INSERT INTO \"%1\" VALUES ('A', '品', 1)").arg(t)))
                    return 1;
            }
        }
        // The filling connection is removed before measuring. The database itself stays on the
        // server until the next run drops it.
        QSqlDatabase::removeDatabase("bench-fill");
    }

    return Measure(work, QStringLiteral("server"), connect, login) ? 0 : 1;
}
