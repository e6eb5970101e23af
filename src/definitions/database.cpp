/*
 * Opens, checks and closes the program's two databases and reads and writes the link file that
 * leads to an ODBC source. Qt keeps connections in a registry by name, so the code passes names
 * around and fetches short-lived handles; a handle must be out of scope before removeDatabase,
 * which is why many functions have an inner block. Inside those blocks a failure is noted in
 * problem, and the text is returned only after cleanup. TDBConnection holds two fixed names with
 * open flags beside them, and OpenUserDb tries the source before the local file under the same
 * user name.
 */
#include "definitions/database.h"

#include "definitions/settings.h"
#include "definitions/sqlnames.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <utility>

namespace tavix {

namespace {

// Shared by the whole process, so no two names from NewConnectionName are equal, whatever the
// role.
QAtomicInt connectionCounter;

// The first call with "system" gives "tavix-system-0". Uniqueness matters because addDatabase
// replaces a connection already registered under the same name.
QString NewConnectionName(const char* role) {
    return QStringLiteral("tavix-%1-%2").arg(QLatin1String(role)).arg(connectionCounter.fetchAndAddRelaxed(1));
}

bool Fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

// Never returns an empty text. The callers use problem.isEmpty() as their test for success, so an
// empty message would make a failure look like a success.
QString ErrorText(const QSqlError& e) {
    const QString t = e.text().trimmed();
    return t.isEmpty() ? QStringLiteral("不明なデータベース・エラー") : t;
}

// One item of an ODBC connect text: "KEY=value" or a bare word such as the
// "ODBC" that Jet puts in front.
struct ConnectItem {
    QString Key;  // empty for a bare word
    QString Text;  // the item as written
};

// Splits at ';' outside of {braced} values.
QList<ConnectItem> SplitConnect(const QString& connect) {
    QList<ConnectItem> items;
    QString current;
    bool inBraces = false;
    auto flush = [&] {
        const QString t = current.trimmed();
        current.clear();
        // Empty items, as left by ";;" or a closing ";", are dropped.
        if (t.isEmpty()) return;
        const qsizetype eq = t.indexOf(u'=');
        items.append(ConnectItem{eq < 0 ? QString() : t.left(eq).trimmed(), t});
    };
    for (qsizetype i = 0; i < connect.size(); ++i) {
        const QChar c = connect[i];
        if (inBraces) {
            current += c;
            if (c == u'}') {
                // A doubled "}}" inside braces stands for one brace in the value: both characters
                // are kept and the value goes on. A single "}" ends it, so the next ";" separates
                // again.
                if (i + 1 < connect.size() && connect[i + 1] == u'}') {
                    current += connect[++i];
                } else {
                    inBraces = false;
                }
            }
        } else if (c == u';') {
            flush();
        } else {
            // A brace opens a quoted value only straight after the "=", blanks allowed. Elsewhere
            // it is an ordinary character and does not hide a following ";".
            if (c == u'{' && current.trimmed().endsWith(u'=')) inBraces = true;
            current += c;
        }
    }
    // The last item has no ";" behind it and would be lost without this.
    flush();
    return items;
}

QString JoinConnect(const QList<ConnectItem>& items) {
    QStringList parts;
    for (const ConnectItem& item : items) parts.append(item.Text);
    return parts.join(u';');
}

// Compares whole keys without regard to case. A bare word has an empty key and so matches none of
// the names used here.
bool KeyIs(const ConnectItem& item, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (item.Key.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The text handed to QODBC's setDatabaseName. QODBC passes a text holding
// DRIVER= or SERVER= as it is and puts "DSN=" in front of anything else, so a
// DSN-based text goes over with its DSN item first and that item's key left out.
QString OdbcDatabaseName(const QString& connect, bool dropUser) {
    // "ODBC;DSN=sales;DATABASE=est" becomes "sales;DATABASE=est", which QODBC completes to
    // "DSN=sales;DATABASE=est". dropUser removes the stored user so that it does not compete with
    // one set through setUserName.
    QList<ConnectItem> items;
    for (const ConnectItem& item : SplitConnect(connect)) {
        if (item.Key.isEmpty() && item.Text.compare(u"ODBC", Qt::CaseInsensitive) == 0) continue;
        if (KeyIs(item, {"PWD", "PASSWORD"})) continue;
        if (dropUser && KeyIs(item, {"UID", "USER", "USERNAME"})) continue;
        items.append(item);
    }
    bool direct = false;
    qsizetype dsn = -1;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (KeyIs(items[i], {"DRIVER", "SERVER"})) direct = true;
        // Only the first DSN item is used for the front position.
        if (dsn < 0 && KeyIs(items[i], {"DSN"})) dsn = i;
    }
    // With DRIVER or SERVER present, or with no DSN at all, the order stays as written.
    if (direct || dsn < 0) return JoinConnect(items);
    ConnectItem first = items.takeAt(dsn);
    // Cuts at the first "=", so a value that itself contains "=" stays whole.
    first.Text = first.Text.mid(first.Text.indexOf(u'=') + 1).trimmed();
    items.prepend(first);
    return JoinConnect(items);
}

// Opens a SQLite file that must already exist. The connection stays
// registered under name only on success.
bool OpenSqliteFile(const QString& name, const QString& path, bool readOnly, QString* error,
                    QSqlError* sqlError = nullptr) {
    // Checked here because SQLite would create a missing file and open it as an empty database.
    // These failures come before the driver is asked, so sqlError is left untouched.
    const QFileInfo fi(path);
    if (!fi.exists()) return Fail(error, QStringLiteral("データベース・ファイルが見つかりません: ") + path);
    if (!fi.isFile()) return Fail(error, QStringLiteral("データベース・ファイルではありません: ") + path);
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (readOnly) db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            problem = ErrorText(db.lastError());
            if (sqlError) *sqlError = db.lastError();
        } else {
            // SQLite opens anything; the first read tells whether it is a database.
            QSqlQuery probe(db);
            if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
                problem = ErrorText(probe.lastError());
                if (sqlError) *sqlError = probe.lastError();
            }
        }
        // The probe has gone out of scope by here, so no query is active on the connection when it
        // closes.
        if (!problem.isEmpty()) db.close();
    }
    if (problem.isEmpty()) return true;
    // Frees the name after the handle's block has ended, so the caller can use it for another
    // attempt.
    QSqlDatabase::removeDatabase(name);
    return Fail(error, path + QStringLiteral(": ") + problem);
}

// Does nothing for a name that is not registered. The false argument fetches the connection
// without trying to open it.
void Drop(const QString& name) {
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid()) db.close();
    }
    if (QSqlDatabase::contains(name)) QSqlDatabase::removeDatabase(name);
}

}  // namespace

// --- link file --------------------------------------------------------------

QString StripPassword(const QString& connect) {
    QList<ConnectItem> items = SplitConnect(connect);
    // Works on split items rather than on the raw text, so a password in braces that contains ";"
    // is removed as a whole.
    items.removeIf([](const ConnectItem& item) { return KeyIs(item, {"PWD", "PASSWORD"}); });
    return JoinConnect(items);
}

bool WriteConnectFile(const QString& path, const TConnectFile& contents, QString* error,
                      const std::function<void(int done, int total)>& progress) {
    if (contents.Connect.trimmed().isEmpty()) return Fail(error, QStringLiteral("接続文字列が空です。"));
    // Names are refused when blank but stored as given, without trimming. All checks are made
    // before any file is touched.
    for (const TLinkedTable& t : contents.Tables)
        if (t.Name.trimmed().isEmpty() || t.SourceTableName.trimmed().isEmpty())
            return Fail(error, QStringLiteral("リンク・テーブルの名前が空です。"));

    // Built beside the target and moved over it, so a failure leaves the old file.
    const QString temp = path + QStringLiteral(".new");
    // Clears what an interrupted run may have left, since CREATE TABLE would fail on tables that
    // already exist.
    QFile::remove(temp);
    const QString name = NewConnectionName("dlk-write");
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(temp);
        if (!db.open()) {
            problem = ErrorText(db.lastError());
        } else {
            QSqlQuery q(db);
            // Does nothing once problem is set, so the first error is the one reported and later
            // statements are not tried.
            auto run = [&](const QString& sql) {
                if (problem.isEmpty() && !q.exec(sql)) problem = ErrorText(q.lastError());
            };
            db.transaction();
            run(QStringLiteral("CREATE TABLE connect (connect TEXT NOT NULL)"));
            run(QStringLiteral("CREATE TABLE linked_tables (seq INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                               "source_table_name TEXT NOT NULL)"));
            if (problem.isEmpty()) {
                q.prepare(QStringLiteral("INSERT INTO connect (connect) VALUES (?)"));
                q.addBindValue(StripPassword(contents.Connect));
                if (!q.exec()) problem = ErrorText(q.lastError());
            }
            for (qsizetype i = 0; problem.isEmpty() && i < contents.Tables.size(); ++i) {
                q.prepare(QStringLiteral("INSERT INTO linked_tables (seq, name, source_table_name) VALUES (?, ?, ?)"));
                // seq counts from 1 in list order. ReadConnectFile sorts by it, which keeps the
                // first table first; that is the one OpenDataSource tests.
                q.addBindValue(static_cast<qlonglong>(i + 1));
                q.addBindValue(contents.Tables[i].Name);
                q.addBindValue(contents.Tables[i].SourceTableName);
                if (!q.exec()) problem = ErrorText(q.lastError());
                if (progress) progress(static_cast<int>(i + 1), static_cast<int>(contents.Tables.size()));
            }
            // Releases the statement before the commit and before the connection closes.
            q.finish();
            if (problem.isEmpty() && !db.commit()) problem = ErrorText(db.lastError());
            if (!problem.isEmpty()) db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (problem.isEmpty()) {
        QFile::remove(path);
        if (!QFile::rename(temp, path)) problem = QStringLiteral("ファイルを置き換えられません");
    }
    if (problem.isEmpty()) return true;
    QFile::remove(temp);
    return Fail(error, path + QStringLiteral(": ") + problem);
}

bool ReadConnectFile(const QString& path, TConnectFile& contents, QString* error) {
    // Reset here and again on failure, so a caller never sees a connect text without its tables.
    contents = TConnectFile{};
    const QString name = NewConnectionName("dlk-read");
    if (!OpenSqliteFile(name, path, true, error)) return false;
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT connect FROM connect"))) {
            problem = ErrorText(q.lastError());
        } else if (q.next()) {
            contents.Connect = q.value(0).toString();
        } else {
            problem = QStringLiteral("接続文字列がありません");
        }
        if (problem.isEmpty()) {
            if (!q.exec(QStringLiteral("SELECT name, source_table_name FROM linked_tables ORDER BY seq"))) {
                problem = ErrorText(q.lastError());
            } else {
                while (q.next()) contents.Tables.append(TLinkedTable{q.value(0).toString(), q.value(1).toString()});
            }
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (problem.isEmpty()) return true;
    contents = TConnectFile{};
    return Fail(error, path + QStringLiteral(": ") + problem);
}

LoginPrompt EnvironmentLoginPrompt() {
    // The variables are read when the prompt is called, not when it is made. A password that is
    // set but empty still counts as given. User stays empty when its variable is not set, and
    // OpenOdbcDatabase then keeps the user in the connect text.
    return [](const QString&, const QString&, TLogin& login) {
        if (!qEnvironmentVariableIsSet("TAVIX_DB_PASSWORD")) return false;
        login.Password = qEnvironmentVariable("TAVIX_DB_PASSWORD");
        login.User = qEnvironmentVariable("TAVIX_DB_USER");
        return true;
    };
}

QString FindFileNoCase(const QString& folder, const QString& name) {
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QString exact = folder.isEmpty() ? name : dir.filePath(name);
    // The exact spelling is tried first, and the folder is listed only when that fails. This
    // matters on file systems that tell upper and lower case apart.
    if (QFileInfo::exists(exact)) return exact;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return folder.isEmpty() ? entry : dir.filePath(entry);
    // Returned even though no such file exists, so that the caller's error message can name the
    // expected path.
    return exact;
}

// --- connection ---------------------------------------------------------------

TDBConnection::TDBConnection()
    : systemName_(NewConnectionName("system")), userName_(NewConnectionName("user")) {}

TDBConnection::~TDBConnection() { Close(); }

// Set the sink and the prompt before OpenUserDb, which uses both.
void TDBConnection::SetMessageSink(MessageSink sink) { sink_ = std::move(sink); }
void TDBConnection::SetLoginPrompt(LoginPrompt prompt) { prompt_ = std::move(prompt); }

// Without a sink the message is dropped silently.
void TDBConnection::Notify(MsgIcon icon, const QString& text) const {
    if (sink_) sink_(icon, text);
}

bool TDBConnection::DBConnect(QString* error) {
    // Looks only for the driver; no file is opened.
    if (QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) return true;
    return Fail(error, QString::fromUtf8(NoDatabaseEngineMessage));
}

bool TDBConnection::OpenLocalFile(const QString& connection, const QString& path, QString* error) {
    // Opened for writing, unlike the link file. The driver's error goes to lastSqlError_, which
    // the openers clear beforehand so that an old error is not taken for a new one.
    return OpenSqliteFile(connection, path, false, error, &lastSqlError_);
}

bool TDBConnection::OpenSystemDb(const TSettings& settings, QString* error) {
    // The old connection is dropped before anything is checked, so a failed call leaves no system
    // database open, not even the previous one.
    if (systemOpen_) {
        Drop(systemName_);
        systemOpen_ = false;
    }
    lastSqlError_ = QSqlError();
    if (settings.BaseName.trimmed().isEmpty())
        return Fail(error, QStringLiteral("システム・データベースの名前がありません（") + settings.SettingsFile +
                               QStringLiteral(" の [SYSTEM] FILE）。"));
    const QString path = FindFileNoCase(settings.ProgramFolder, settings.BaseName + QLatin1String(SystemDbSuffix));
    systemOpen_ = OpenLocalFile(systemName_, path, error);
    return systemOpen_;
}

// Makes at most two attempts: the stored text first, then once more with a login from prompt. An
// empty prompt makes the first refusal final.
bool OpenOdbcDatabase(const QString& connectionName, const QString& connect, const LoginPrompt& prompt,
                      QString* error, QSqlError* sqlError) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        return Fail(error, QStringLiteral("ODBC ドライバー (QODBC) がありません。"));
    // Removed this early so that prompt does not get to see a password from the text either.
    const QString text = StripPassword(connect);
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName);
        db.setDatabaseName(OdbcDatabaseName(text, false));
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15"));
        bool open = db.open();
        if (!open && prompt) {
            TLogin login;
            // When prompt gives up, open stays false and the first refusal is what gets reported.
            if (prompt(text, ErrorText(db.lastError()), login)) {
                // The stored user is left out only when the login names one. With just a password
                // given, the user in the connect text still applies.
                db.setDatabaseName(OdbcDatabaseName(text, !login.User.isEmpty()));
                db.setUserName(login.User);
                db.setPassword(login.Password);
                open = db.open();
                db.setPassword(QString());  // not kept once the connection stands
            }
        }
        if (!open) {
            problem = ErrorText(db.lastError());
            if (sqlError) *sqlError = db.lastError();
        }
    }
    if (problem.isEmpty()) return true;
    QSqlDatabase::removeDatabase(connectionName);
    return Fail(error, problem);
}

// True does not by itself mean a source is open: a link file without tables also gives true, with
// usingDataSource_ still false. Callers must test that flag.
bool TDBConnection::OpenDataSource(const QString& dlkPath, const LoginPrompt& prompt, QString* error) {
    TConnectFile link;
    if (!ReadConnectFile(dlkPath, link, error)) return false;
    if (link.Tables.isEmpty()) return true;  // nothing linked: the caller stays local
    // On failure the name is already unregistered, so OpenUserDb can use userName_ for the local
    // file.
    if (!OpenOdbcDatabase(userName_, link.Connect, prompt, error, &lastDataSourceSqlError_)) return false;

    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::database(userName_, false);
        // Reading the first linked table proves that the source answers.
        const QString table = link.Tables.first().SourceTableName;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        const QString quoted = QuoteIdentifier(db, table, SqlNameKind::Table);
        // An empty result means the name cannot be written for this driver; nothing is sent to the
        // source and no driver error is recorded.
        if (quoted.isEmpty()) {
            problem = table + QStringLiteral(": ") + NameProblem(db, table);
        } else if (!q.exec(QStringLiteral("SELECT * FROM ") + quoted) || (!q.next() && q.lastError().isValid())) {
            problem = ErrorText(q.lastError());
            lastDataSourceSqlError_ = q.lastError();
        }
        q.finish();
        if (!problem.isEmpty()) db.close();
    }
    if (!problem.isEmpty()) {
        QSqlDatabase::removeDatabase(userName_);
        return Fail(error, problem);
    }
    // The state is set only after the test read has succeeded, so no failure above leaves these
    // members half filled.
    userOpen_ = true;
    usingDataSource_ = true;
    linked_ = link.Tables;
    userPath_ = dlkPath;
    return true;
}

bool TDBConnection::OpenUserDb(const TSettings& settings, QString* error) {
    // Needed first, because the source and the local file share one connection name.
    CloseUserDb();
    lastDataSourceError_.clear();
    lastDataSourceSqlError_ = QSqlError();
    lastSqlError_ = QSqlError();
    if (settings.UseDataSource) {
        // Kept apart from error: a source that fails is not a failure of this call as long as the
        // local file opens.
        QString problem;
        const QString dlk = FindFileNoCase(settings.ProgramFolder, QString::fromLatin1(ConnectFileName));
        if (OpenDataSource(dlk, prompt_, &problem)) {
            // When nothing was linked the flag is still false, and control goes on to the local
            // file without a message.
            if (usingDataSource_) return true;
        } else {
            // Stored before the message goes out, so a sink can already ask for the reason.
            lastDataSourceError_ = problem;
            Notify(MsgIcon::Information, QString::fromUtf8(LocalDatabaseMessage));
        }
    }
    const QString path = FindFileNoCase(settings.ProgramFolder, QString::fromLatin1(UserDbFileName));
    userOpen_ = OpenLocalFile(userName_, path, error);
    if (userOpen_) userPath_ = path;
    return userOpen_;
}

bool TDBConnection::OpenLinkedUserDb(const TSettings& settings, const LoginPrompt& prompt, QString* error) {
    CloseUserDb();
    const QString dlk = FindFileNoCase(settings.ProgramFolder, QString::fromLatin1(ConnectFileName));
    if (!OpenDataSource(dlk, prompt, error)) return false;
    // The flag separates an open source from a link file without tables, which is an error here
    // because there is no local file to turn to.
    if (usingDataSource_) return true;
    return Fail(error, dlk + QStringLiteral(": リンク・テーブルがありません。"));
}

// Returns the user side to its starting state and may be called when nothing is open. The recorded
// errors stay, so the reason for a fall-back can still be read afterwards.
void TDBConnection::CloseUserDb() {
    if (userOpen_) Drop(userName_);
    userOpen_ = false;
    usingDataSource_ = false;
    linked_.clear();
    userPath_.clear();
}

// The flags make a repeated call harmless, so the destructor may follow an explicit Close().
void TDBConnection::Close() {
    if (systemOpen_) Drop(systemName_);
    systemOpen_ = false;
    CloseUserDb();
}

bool TDBConnection::IsSystemDbOpen() const { return systemOpen_; }
bool TDBConnection::IsUserDbOpen() const { return userOpen_; }

QSqlDatabase TDBConnection::SystemDb() const {
    // False keeps Qt from opening the connection as a side effect of asking for it. The result is
    // a handle to the shared connection, not a connection of its own.
    return systemOpen_ ? QSqlDatabase::database(systemName_, false) : QSqlDatabase();
}

QSqlDatabase TDBConnection::UserDb() const {
    return userOpen_ ? QSqlDatabase::database(userName_, false) : QSqlDatabase();
}

bool TDBConnection::UsingDataSource() const { return usingDataSource_; }
// Refers to the member itself, so its contents change when the user database is closed or opened
// again; copy the list to keep it longer.
const QList<TLinkedTable>& TDBConnection::LinkedTables() const { return linked_; }
QString TDBConnection::UserDbPath() const { return userPath_; }
QString TDBConnection::LastDataSourceError() const { return lastDataSourceError_; }
QSqlError TDBConnection::LastDataSourceSqlError() const { return lastDataSourceSqlError_; }
QSqlError TDBConnection::LastSqlError() const { return lastSqlError_; }

}  // namespace tavix
