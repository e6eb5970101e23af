/*
 * Lists the ODBC data sources, turns a chosen one into a link file, and switches the user database
 * between that source and the local file. Building a link file opens a short-lived connection,
 * collects table names from the first catalogue query that yields any, or else from the driver's
 * own list, and writes the file only after the connection is gone. The switch runs in a fixed
 * order: close, delete the old link file, link and open if asked, record the outcome in the
 * settings, then open the local database if no source was connected. Failures come back as false
 * with a text, and the switch folds them into its result.
 */
#include "definitions/datasource.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>
#include <optional>

#include <sql.h>
#include <sqlext.h>

#include "definitions/settings.h"

namespace tavix {

// The PostgreSQL query leaves out the server's own catalogues, which belong
// to the installing user when that user is not "postgres", and gives each
// table's schema as a second column.
const char* const CatalogueQueries[CatalogueQueryCount] = {
    "Select TABLE_NAME Name From ALL_ALL_TABLES WHERE TABLESPACE_NAME='USERS'",
    "Select Name From SysObjects Where Type='U'",
    // (One query over two lines: the parentheses say the joined literal is meant.)
    ("Select tablename as Name, schemaname as SchemaName From pg_tables Where tableowner<>'postgres' "
     "And schemaname Not In ('pg_catalog', 'information_schema') Order By schemaname <> 'public', schemaname, tablename"),
};

namespace {

// Numbers the temporary connections, since Qt replaces an existing connection when a name is
// registered twice. Relaxed ordering is enough because only uniqueness matters.
QAtomicInt linkCounter;

bool Fail(TLinkResult* result, const QString& text) {
    if (result) result->Error = text;
    return false;
}

// ODBC reports the full length even when it had to cut the text, so the length is capped at what
// the buffer can hold before its terminator: a reported 600 for a 512-byte buffer reads 511 bytes.
// A negative length gives an empty string.
QString SqlText(const SQLCHAR* text, SQLSMALLINT length, size_t capacity) {
    const size_t n = length < 0 ? 0 : std::min(static_cast<size_t>(length), capacity - 1);
    return QString::fromLocal8Bit(reinterpret_cast<const char*>(text), static_cast<qsizetype>(n));
}

// Whether the connect text has a non-empty item of that key (letter case aside).
bool HasKey(const QString& connect, const char* key) {
    // A blank value counts as missing, so "DSN= ;" does not name a data source.
    return !ConnectValue(connect, key).trimmed().isEmpty();
}

// The name a linked table is listed under: the source's table name, or,
// when a table of another schema has it already, "name (schema)".
QString ListedName(const QString& table, const QString& schema, const QSet<QString>& taken) {
    // With "orders" already taken, a table of schema "sales" becomes "orders (sales)", and if that
    // is taken too, "orders (sales 2)". Whichever table comes first keeps the bare name, which is
    // why the PostgreSQL query sorts "public" first.
    if (!taken.contains(table)) return table;
    QString name = table + QStringLiteral(" (") + schema + u')';
    for (int i = 2; taken.contains(name); ++i) name = table + QStringLiteral(" (%1 %2)").arg(schema).arg(i);
    return name;
}

// Every file of folder whose name is name in some letter case.
void RemoveNoCase(const QString& folder, const QString& name) {
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) QFile::remove(dir.filePath(entry));
}

}  // namespace

bool ListOdbcDataSources(QList<TOdbcDataSource>& sources, QString* error) {
    sources.clear();
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        if (error) *error = QStringLiteral("ODBC ドライバー・マネージャーを使えません。");
        return false;
    }
    // The driver manager refuses SQLDataSources until the environment has its ODBC version set.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    // Two separate passes, because SQLDataSources does not say which list an entry came from; the
    // starting direction does, and SQL_FETCH_NEXT then stays within that list.
    for (const SQLUSMALLINT first : {static_cast<SQLUSMALLINT>(SQL_FETCH_FIRST_USER),
                                     static_cast<SQLUSMALLINT>(SQL_FETCH_FIRST_SYSTEM)}) {
        SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
        SQLCHAR driver[512];
        SQLSMALLINT nameLength = 0, driverLength = 0;
        SQLUSMALLINT direction = first;
        while (SQL_SUCCEEDED(SQLDataSources(env, direction, name, sizeof name, &nameLength, driver, sizeof driver,
                                            &driverLength))) {
            direction = SQL_FETCH_NEXT;
            TOdbcDataSource s;
            s.Name = SqlText(name, nameLength, sizeof name);
            s.Driver = SqlText(driver, driverLength, sizeof driver);
            s.System = first == SQL_FETCH_FIRST_SYSTEM;
            if (!s.Name.isEmpty()) sources.append(s);
        }
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return true;
}

QString DsnConnectText(const QString& name) { return QStringLiteral("ODBC;") + ConnectItemText("DSN", name) + u';'; }

QString NormalisedConnectText(const QString& connect) {
    const QString t = connect.trimmed();
    if (t.isEmpty()) return t;
    // Compares the whole first item, not a prefix: "odbc;DSN=sales" stays as it is, while
    // "DSN=sales" becomes "ODBC;DSN=sales".
    if (t.section(u';', 0, 0).trimmed().compare(u"ODBC", Qt::CaseInsensitive) == 0) return t;
    return QStringLiteral("ODBC;") + t;
}

bool NamesDataSource(const QString& connect) { return HasKey(connect, "DSN") || HasKey(connect, "DRIVER"); }

bool BuildConnectFile(const QString& dlkPath, const QString& connect, const LoginPrompt& login,
                      const LinkProgress& progress, TLinkResult* result) {
    if (result) *result = TLinkResult{};
    // The password goes before anything else uses the text, so the same text can be used to
    // connect and be stored in the link file.
    const QString text = NormalisedConnectText(StripPassword(connect));
    if (!NamesDataSource(text))
        return Fail(result, QStringLiteral("接続文字列がデータ ソース (DSN=) もドライバー (DRIVER=) も指定していません。"));

    const QString name = QStringLiteral("tavix-link-%1").arg(linkCounter.fetchAndAddRelaxed(1));
    QString error;
    if (!OpenOdbcDatabase(name, text, login, &error)) return Fail(result, error);
    QList<TLinkedTable> found;
    int source = -1;
    QString lastError;
    {
        // This block ends the lives of db and the queries before removeDatabase, which must not
        // run while a handle to the connection still exists.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        for (int i = 0; i < CatalogueQueryCount && found.isEmpty(); ++i) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            // A failing query is normal here, as each is written for one kind of server. The error
            // is kept only to explain a run that finds no tables at all.
            if (!q.exec(QString::fromUtf8(CatalogueQueries[i]))) {
                lastError = q.lastError().text();
                continue;
            }
            // A name is kept whole: dots belong to it, the schema comes apart.
            const bool schemas = q.record().count() > 1;
            QSet<QString> seen;
            QSet<QString> listed;
            while (q.next()) {
                const QString table = q.value(0).toString();
                const QString schema = schemas ? q.value(1).toString() : QString();
                // The null character keeps the pair unambiguous: schema "a" with table "bc" must
                // not look like schema "ab" with table "c".
                if (table.trimmed().isEmpty() || seen.contains(schema + QChar(0) + table)) continue;
                seen.insert(schema + QChar(0) + table);
                const QString name = ListedName(table, schema, listed);
                listed.insert(name);
                found.append(TLinkedTable{name, table, schema});
            }
            if (!found.isEmpty()) source = i;
        }
        if (found.isEmpty()) {
            // The driver's names are stored without a schema, so these tables resolve through the
            // source's default.
            QStringList names = db.tables(QSql::Tables);
            names.removeDuplicates();
            names.removeAll(QString());
            for (const QString& table : names) found.append(TLinkedTable{table, table, QString()});
            if (!found.isEmpty()) source = CatalogueQueryCount;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (found.isEmpty())
        return Fail(result, QStringLiteral("データ ソースにテーブルが見つかりません。") +
                                (lastError.isEmpty() ? QString() : QStringLiteral(" (") + lastError + u')'));

    TConnectFile link;
    link.Connect = text;
    link.Tables = found;
    // Announces the total before the first table is written; SwitchDataSource relies on this call
    // to bring up its panel.
    if (progress) progress(0, static_cast<int>(link.Tables.size()));
    if (!WriteConnectFile(dlkPath, link, &error, progress)) return Fail(result, error);
    if (result) {
        result->Tables = link.Tables;
        result->Source = source;
    }
    return true;
}

TDataSourceSwitch SwitchDataSource(TDBConnection& db, TSettings& settings, bool connect,
                                   const TDataSourceHooks& hooks) {
    TDataSourceSwitch r;
    const QString dlkName = QString::fromLatin1(ConnectFileName);
    db.CloseUserDb();
    // The old link is gone before the user chooses, so cancelling the chooser ends on the local
    // database, not on the previous source.
    RemoveNoCase(settings.ProgramFolder, dlkName);

    if (connect) {
        // The login typed for linking opens the linked database as well.
        std::optional<TLogin> typed;
        // Linking and opening each connect separately, and the link file holds no password, so the
        // second request is answered from the first login. A cancelled prompt stores nothing.
        const LoginPrompt once = [&](const QString& text, const QString& why, TLogin& login) {
            if (typed) {
                login = *typed;
                return true;
            }
            if (!hooks.Login || !hooks.Login(text, why, login)) return false;
            typed = login;
            return true;
        };
        QString chosen;
        bool ok = hooks.ChooseSource && hooks.ChooseSource(chosen);
        if (!ok) r.Detail = QStringLiteral("データ ソースが選ばれませんでした。");
        if (ok) {
            // The progress panel comes up once the server has told how many
            // tables there are, after any login.
            bool shown = false;
            const LinkProgress progress = [&](int done, int total) {
                if (!shown && hooks.ShowProgress) hooks.ShowProgress(true);
                shown = true;
                if (hooks.Progress) hooks.Progress(done, total);
            };
            TLinkResult link;
            const QString dlk = QDir(settings.ProgramFolder).filePath(dlkName);
            ok = BuildConnectFile(dlk, chosen, once, progress, &link);
            if (!ok) r.Detail = link.Error;
            if (ok && !db.OpenLinkedUserDb(settings, once, &r.Detail)) ok = false;
            // The panel is hidden only if it was shown; a refused login fails before any progress
            // is reported.
            if (shown && hooks.ShowProgress) hooks.ShowProgress(false);
        }
        typed.reset();
        if (ok) {
            r.Connected = true;
            r.Message = QString::fromUtf8(DataSourceSetMessage);
            if (hooks.Messages) hooks.Messages(MsgIcon::Information, r.Message);
        } else {
            // The link file may already be complete when opening through it fails, so it is
            // deleted here as well.
            db.CloseUserDb();
            RemoveNoCase(settings.ProgramFolder, dlkName);
            // The driver's (or our) reason on a line of its own.
            r.Message = QString::fromUtf8(DataSourceFailedMessage);
            if (!r.Detail.trimmed().isEmpty()) r.Message += u'\n' + r.Detail.trimmed();
            if (hooks.Messages) hooks.Messages(MsgIcon::Warning, r.Message);
        }
    }

    // Must be set before OpenUserDb, which reads this flag to choose between the link file and the
    // local one.
    settings.UseDataSource = r.Connected;
    settings.WriteUseDataSource();
    if (r.Connected) {
        r.UserDbOpen = true;
    } else {
        r.UserDbOpen = db.OpenUserDb(settings, &r.UserDbError);
    }
    return r;
}

}  // namespace tavix
