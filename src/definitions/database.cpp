/*
 * Opens the two databases of the program, a system database in a SQLite file and a user database
 * that is either a SQLite file or an ODBC source named in a link file. The upper half takes
 * connect texts apart and rebuilds them in the form QODBC accepts, keeping stored passwords out;
 * the link file functions store and read such a text with its table list. TDBConnection owns one
 * registered Qt connection name for each database and falls back to the local user file when the
 * source cannot be opened. Throughout, a Qt connection is removed only after the handles on it
 * have gone out of scope.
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
#include <QSqlRecord>
#include <QVariant>

#include <utility>

#include <sql.h>
#include <sqlext.h>

namespace tavix {

namespace {

// Qt keeps connection names for the whole process, and adding a name again replaces the connection
// registered under it. The counter keeps the names apart, and being atomic it does so across
// threads.
QAtomicInt connectionCounter;

QString NewConnectionName(const char* role) {
    return QStringLiteral("tavix-%1-%2").arg(QLatin1String(role)).arg(connectionCounter.fetchAndAddRelaxed(1));
}

bool Fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

// A failure without a valid QSqlError still gets a text, because callers here take an empty
// problem to mean success.
QString ErrorText(const QSqlError& e) {
    return e.isValid() ? DatabaseMessage(e) : QStringLiteral("不明なデータベース・エラー");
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
        if (t.isEmpty()) return;
        const qsizetype eq = t.indexOf(u'=');
        items.append(ConnectItem{eq < 0 ? QString() : t.left(eq).trimmed(), t});
    };
    for (qsizetype i = 0; i < connect.size(); ++i) {
        const QChar c = connect[i];
        if (inBraces) {
            current += c;
            if (c == u'}') {
                // A doubled closing brace stands for one brace inside the value. Both characters
                // are kept and skipped together, so that the second is not taken for the end.
                if (i + 1 < connect.size() && connect[i + 1] == u'}') {
                    current += connect[++i];
                } else {
                    inBraces = false;
                }
            }
        } else if (c == u';') {
            flush();
        } else {
            // A brace opens a quoted value only as the first thing after '=', blanks aside.
            // Elsewhere it is an ordinary character and a later ';' still splits.
            if (c == u'{' && current.trimmed().endsWith(u'=')) inBraces = true;
            current += c;
        }
    }
    flush();
    return items;
}

QString JoinConnect(const QList<ConnectItem>& items) {
    QStringList parts;
    for (const ConnectItem& item : items) parts.append(item.Text);
    return parts.join(u';');
}

bool KeyIs(const ConnectItem& item, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (item.Key.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The connect text the driver manager is to get: the DSN item first, the
// stored password items left out, and a typed login (UID, PWD) in place of
// the stored user. Empty with problem when QODBC cannot pass it on unchanged.
QString FullConnectText(const QString& connect, const TLogin* login) {
    // With user v and password w typed, "ODBC;DATABASE=d;DSN=s;UID=u;PWD=p" becomes
    // "DSN=s;DATABASE=d;UID=v;PWD=w". When the typed user is empty the stored UID stays, so a
    // login may supply just a password.
    QList<ConnectItem> items;
    for (const ConnectItem& item : SplitConnect(connect)) {
        if (item.Key.isEmpty() && item.Text.compare(u"ODBC", Qt::CaseInsensitive) == 0) continue;
        if (KeyIs(item, {"PWD", "PASSWORD"})) continue;
        if (login && !login->User.isEmpty() && KeyIs(item, {"UID", "USER", "USERNAME"})) continue;
        items.append(item);
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!KeyIs(items[i], {"DSN"})) continue;
        ConnectItem first = items.takeAt(i);
        // Rewrites the key as exactly "DSN=" without blanks, because QodbcDatabaseName looks for
        // that prefix at the start of the text and QODBC puts the same prefix back.
        first.Text = QStringLiteral("DSN=") + first.Text.mid(first.Text.indexOf(u'=') + 1).trimmed();
        items.prepend(first);
        break;
    }
    if (login) {
        if (!login->User.isEmpty()) items.append(ConnectItem{QStringLiteral("UID"), ConnectItemText("UID", login->User)});
        if (!login->Password.isEmpty())
            items.append(ConnectItem{QStringLiteral("PWD"), ConnectItemText("PWD", login->Password)});
    }
    return JoinConnect(items);
}

// The text for QODBC's setDatabaseName that makes it hand the driver manager
// exactly full: QODBC passes a text holding "DRIVER=" or "SERVER=" as it is,
// puts "FILEDSN=" in front of one holding ".dsn" and "DSN=" in front of
// anything else (it looks for these anywhere, values included).
bool QodbcDatabaseName(const QString& full, QString& name, QString* problem) {
    // Tested first because QODBC would treat such a text as a file data source even if it also
    // held "DRIVER=" or "SERVER=".
    if (full.contains(u".dsn", Qt::CaseInsensitive)) {
        if (problem) *problem = QStringLiteral("接続文字列に「.dsn」を含む値は使えません。");
        return false;
    }
    if (full.contains(u"DRIVER=", Qt::CaseInsensitive) || full.contains(u"SERVER=", Qt::CaseInsensitive)) {
        name = full;
        return true;
    }
    // "DSN=s;DATABASE=d" is handed over as "s;DATABASE=d", since QODBC adds "DSN=" itself; leaving
    // it in would double it.
    name = full.startsWith(u"DSN=", Qt::CaseInsensitive) ? full.mid(4) : full;
    return true;
}

// Opens a SQLite file that must already exist. The connection stays
// registered under name only on success.
bool OpenSqliteFile(const QString& name, const QString& path, bool readOnly, QString* error,
                    QSqlError* sqlError = nullptr) {
    const QFileInfo fi(path);
    // SQLite creates a missing file when it opens one for writing, so without this test a wrong
    // path would yield a new empty database instead of an error.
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
        if (!problem.isEmpty()) db.close();
    }
    if (problem.isEmpty()) return true;
    QSqlDatabase::removeDatabase(name);
    return Fail(error, path + QStringLiteral(": ") + problem);
}

// Closes and unregisters a connection, and does nothing for an unknown name. The false keeps Qt
// from opening a closed connection just to fetch it. QSqlDatabase copies held elsewhere become
// unusable, so they must not outlive this call.
void Drop(const QString& name) {
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid()) db.close();
    }
    if (QSqlDatabase::contains(name)) QSqlDatabase::removeDatabase(name);
}

}  // namespace

// --- connect texts -----------------------------------------------------------

QString QuoteConnectValue(const QString& value) {
    // Values that SplitConnect would cut or trim need braces: "a;b" becomes "{a;b}" and "x}y"
    // becomes "{x}}y}". Blanks at either end count as well, since an unquoted value loses them
    // when read back. ConnectValue undoes this quoting.
    const bool plain = !value.contains(u';') && !value.contains(u'{') && !value.contains(u'}') &&
                       value.trimmed() == value;
    if (plain) return value;
    QString out = QStringLiteral("{");
    for (QChar c : value) {
        out += c;
        if (c == u'}') out += c;
    }
    return out + u'}';
}

// The first item with the key wins, whatever its letter case. Braces are removed and doubled
// closing ones halved, so "{x}}y}" gives "x}y". A missing key gives a null string, which lets
// callers tell it from an empty value.
QString ConnectValue(const QString& connect, const char* key) {
    for (const ConnectItem& item : SplitConnect(connect)) {
        if (!KeyIs(item, {key})) continue;
        QString value = item.Text.mid(item.Text.indexOf(u'=') + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(u'{') && value.endsWith(u'}'))
            value = value.mid(1, value.size() - 2).replace(QStringLiteral("}}"), QStringLiteral("}"));
        return value;
    }
    return QString();
}

QString ConnectItemText(const char* key, const QString& value) {
    return QLatin1String(key) + u'=' + QuoteConnectValue(value);
}

// --- link file --------------------------------------------------------------

QString StripPassword(const QString& connect) {
    // Works on split items rather than by text search, so a ';' or a "PWD=" inside a braced value
    // neither cuts that value nor gets it removed. The other items keep their wording, apart from
    // blanks around them.
    QList<ConnectItem> items = SplitConnect(connect);
    items.removeIf([](const ConnectItem& item) { return KeyIs(item, {"PWD", "PASSWORD"}); });
    return JoinConnect(items);
}

bool WriteConnectFile(const QString& path, const TConnectFile& contents, QString* error,
                      const std::function<void(int done, int total)>& progress) {
    // All input is checked before any file is touched, so a refused call leaves the disk as it
    // was.
    if (contents.Connect.trimmed().isEmpty()) return Fail(error, QStringLiteral("接続文字列が空です。"));
    for (const TLinkedTable& t : contents.Tables)
        if (t.Name.trimmed().isEmpty() || t.SourceTableName.trimmed().isEmpty())
            return Fail(error, QStringLiteral("リンク・テーブルの名前が空です。"));

    // Built beside the target and moved over it, so a failure leaves the old file.
    const QString temp = path + QStringLiteral(".new");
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
            // Once problem is set the later statements are skipped, so the message reported is
            // that of the first failure.
            auto run = [&](const QString& sql) {
                if (problem.isEmpty() && !q.exec(sql)) problem = ErrorText(q.lastError());
            };
            db.transaction();
            run(QStringLiteral("CREATE TABLE connect (connect TEXT NOT NULL)"));
            run(QStringLiteral("CREATE TABLE linked_tables (seq INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                               "source_table_name TEXT NOT NULL, source_schema TEXT NOT NULL DEFAULT '')"));
            if (problem.isEmpty()) {
                q.prepare(QStringLiteral("INSERT INTO connect (connect) VALUES (?)"));
                // The password is stripped here, whatever the caller passes, so the link file does
                // not store it.
                q.addBindValue(StripPassword(contents.Connect));
                if (!q.exec()) problem = ErrorText(q.lastError());
            }
            for (qsizetype i = 0; problem.isEmpty() && i < contents.Tables.size(); ++i) {
                q.prepare(QStringLiteral("INSERT INTO linked_tables (seq, name, source_table_name, source_schema) "
                                         "VALUES (?, ?, ?, ?)"));
                // seq records the list order, which matters on reading: OpenDataSource tests the
                // source with the first table.
                q.addBindValue(static_cast<qlonglong>(i + 1));
                q.addBindValue(contents.Tables[i].Name);
                q.addBindValue(contents.Tables[i].SourceTableName);
                // A null QString would be bound as SQL NULL, which the NOT NULL column refuses
                // even though it has a default; an empty, non-null string is accepted.
                q.addBindValue(contents.Tables[i].SourceSchema.isNull() ? QStringLiteral("") : contents.Tables[i].SourceSchema);
                if (!q.exec()) problem = ErrorText(q.lastError());
                if (progress) progress(static_cast<int>(i + 1), static_cast<int>(contents.Tables.size()));
            }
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
    // Cleared here and again on failure, so a caller that gets false finds no half-read link in
    // contents. An empty table list is no error, but a missing connect record is.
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
            // Files written before tables carried their schema have no such column.
            const bool schemas = db.record(QStringLiteral("linked_tables")).contains(QStringLiteral("source_schema"));
            if (!q.exec(schemas ? QStringLiteral("SELECT name, source_table_name, source_schema FROM linked_tables ORDER BY seq")
                                : QStringLiteral("SELECT name, source_table_name FROM linked_tables ORDER BY seq"))) {
                problem = ErrorText(q.lastError());
            } else {
                while (q.next())
                    contents.Tables.append(TLinkedTable{q.value(0).toString(), q.value(1).toString(),
                                                        schemas ? q.value(2).toString() : QString()});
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

// Answers the login question without a dialog. A password variable that is set but empty still
// counts as an answer; when it is not set the result is false and OpenOdbc makes no second
// attempt. Without a user variable User stays empty, and the stored UID remains in use.
LoginPrompt EnvironmentLoginPrompt() {
    return [](const QString&, const QString&, TLogin& login) {
        if (!qEnvironmentVariableIsSet("TAVIX_DB_PASSWORD")) return false;
        login.Password = qEnvironmentVariable("TAVIX_DB_PASSWORD");
        login.User = qEnvironmentVariable("TAVIX_DB_USER");
        return true;
    };
}

// Finds a file whose name differs just in letter case, which matters on case-sensitive file
// systems. An exact match is preferred, and when nothing matches the exact path comes back, so the
// error of the later open names the file expected.
QString FindFileNoCase(const QString& folder, const QString& name) {
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QString exact = folder.isEmpty() ? name : dir.filePath(name);
    if (QFileInfo::exists(exact)) return exact;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return folder.isEmpty() ? entry : dir.filePath(entry);
    return exact;
}

// --- connection ---------------------------------------------------------------

TDBConnection::TDBConnection()
    : systemName_(NewConnectionName("system")), userName_(NewConnectionName("user")) {}

TDBConnection::~TDBConnection() { Close(); }

void TDBConnection::SetMessageSink(MessageSink sink) { sink_ = std::move(sink); }
void TDBConnection::SetLoginPrompt(LoginPrompt prompt) { prompt_ = std::move(prompt); }

void TDBConnection::Notify(MsgIcon icon, const QString& text) const {
    if (sink_) sink_(icon, text);
}

bool TDBConnection::DBConnect(QString* error) {
    if (QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) return true;
    return Fail(error, QString::fromUtf8(NoDatabaseEngineMessage));
}

// Opens for writing and keeps the QSqlError for LastSqlError. A missing file is reported in error
// alone, as no SQL call was made.
bool TDBConnection::OpenLocalFile(const QString& connection, const QString& path, QString* error) {
    return OpenSqliteFile(connection, path, false, error, &lastSqlError_);
}

bool TDBConnection::OpenSystemDb(const TSettings& settings, QString* error) {
    // The old connection is dropped before the new settings are checked, so after a failure no
    // system database is open.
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

namespace {

// Opens db (a QODBC connection) on the text of connect, asking prompt once
// for a login when the source refuses it. The typed password is in the
// connection's text only while it opens.
bool OpenOdbc(QSqlDatabase& db, const QString& connect, const LoginPrompt& prompt, QString* problem,
              QSqlError* sqlError) {
    // Stored passwords are removed before the first attempt and before the prompt sees the text,
    // so a source that needs one is reached through the prompt.
    const QString text = StripPassword(connect);
    const auto attempt = [&](const TLogin* login) {
        QString name;
        if (!QodbcDatabaseName(FullConnectText(text, login), name, problem)) return false;
        db.setDatabaseName(name);
        const bool open = db.open();
        db.setDatabaseName(QString());  // the password goes with the text
        if (!open) {
            if (problem) *problem = ErrorText(db.lastError());
            if (sqlError) *sqlError = db.lastError();
        }
        return open;
    };
    // Limits each login attempt to 15 seconds, and must be set before open() to take effect.
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15"));
    if (attempt(nullptr)) return true;
    if (!prompt) return false;
    TLogin login;
    if (!prompt(text, ErrorText(db.lastError()), login)) return false;
    // There is one retry. If the typed login is refused as well, problem holds the message of this
    // second attempt.
    return attempt(&login);
}

}  // namespace

bool OpenOdbcDatabase(const QString& connectionName, const QString& connect, const LoginPrompt& prompt,
                      QString* error, QSqlError* sqlError) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        return Fail(error, QStringLiteral("ODBC ドライバー (QODBC) がありません。"));
    QString problem;
    bool open = false;
    {
        // The connection has to leave this block before removeDatabase can unregister it. On
        // success it stays registered under connectionName, and the caller is responsible for
        // removing it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName);
        open = OpenOdbc(db, connect, prompt, &problem, sqlError);
    }
    if (open) return true;
    QSqlDatabase::removeDatabase(connectionName);
    return Fail(error, problem);
}

// Tells a connection that broke from one that was never there. An invalid handle gives false, a
// registered but closed one true, and an open connection of another driver false. When the driver
// cannot answer the question the connection counts as alive.
bool ConnectionLost(const QSqlDatabase& db) {
    if (!db.isValid()) return false;
    if (!db.isOpen()) return true;
    if (db.driverName() != QLatin1String("QODBC") || !db.driver()) return false;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || !handle.constData()) return false;
    // The variant holds the ODBC connection handle itself, so constData() points to an SQLHDBC and
    // is read through once.
    const SQLHDBC hdbc = *static_cast<const SQLHDBC*>(handle.constData());
    if (!hdbc) return true;
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (!SQL_SUCCEEDED(SQLGetConnectAttr(hdbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr))) return false;
    return dead == SQL_CD_TRUE;
}

// True has two meanings: the source is open and usingDataSource_ is set, or the link file lists no
// tables and nothing was opened. Callers must test usingDataSource_ to tell them apart.
bool TDBConnection::OpenDataSource(const QString& dlkPath, const LoginPrompt& prompt, QString* error) {
    TConnectFile link;
    if (!ReadConnectFile(dlkPath, link, error)) return false;
    if (link.Tables.isEmpty()) return true;  // nothing linked: the caller stays local
    if (!OpenOdbcDatabase(userName_, link.Connect, prompt, error, &lastDataSourceSqlError_)) return false;

    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::database(userName_, false);
        // Reading the first linked table proves that the source answers.
        const TLinkedTable& first = link.Tables.first();
        const QString table = first.SourceTableName;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        const QString quoted = QuoteTableName(db, first.SourceSchema, table);
        if (quoted.isEmpty()) {
            // An empty quoted name means that the table name cannot be used with this source; the
            // query is then not run at all.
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
    // The members change only after the test read, so a failed attempt leaves the object in the
    // closed state that CloseUserDb set.
    userOpen_ = true;
    usingDataSource_ = true;
    linked_ = link.Tables;
    linkConnect_ = link.Connect;
    userPath_ = dlkPath;
    return true;
}

bool TDBConnection::OpenUserDb(const TSettings& settings, QString* error) {
    // Must come first, because the old user database is registered under the same name that the
    // new one will use.
    CloseUserDb();
    lastDataSourceError_.clear();
    lastDataSourceSqlError_ = QSqlError();
    lastSqlError_ = QSqlError();
    if (settings.UseDataSource) {
        QString problem;
        const QString dlk = FindFileNoCase(settings.ProgramFolder, QString::fromLatin1(ConnectFileName));
        if (OpenDataSource(dlk, prompt_, &problem)) {
            if (usingDataSource_) return true;
        } else {
            // The failure is kept and announced but does not end the call: the local file is
            // opened next, and its outcome alone decides the return value. An empty table list
            // goes the same way without a notice.
            lastDataSourceError_ = problem;
            Notify(MsgIcon::Information, QString::fromUtf8(LocalDatabaseMessage));
        }
    }
    const QString path = FindFileNoCase(settings.ProgramFolder, QString::fromLatin1(UserDbFileName));
    userOpen_ = OpenLocalFile(userName_, path, error);
    if (userOpen_) userPath_ = path;
    return userOpen_;
}

// Accepts the linked source or nothing. Unlike OpenUserDb it does not fall back to the local file,
// treats an empty table list as an error, and uses the prompt passed in instead of the stored one.
bool TDBConnection::OpenLinkedUserDb(const TSettings& settings, const LoginPrompt& prompt, QString* error) {
    CloseUserDb();
    const QString dlk = FindFileNoCase(settings.ProgramFolder, QString::fromLatin1(ConnectFileName));
    if (!OpenDataSource(dlk, prompt, error)) return false;
    if (usingDataSource_) return true;
    return Fail(error, dlk + QStringLiteral(": リンク・テーブルがありません。"));
}

void TDBConnection::CloseUserDb() {
    // A failed open has already unregistered userName_, so there is something to drop only while
    // userOpen_ is set.
    if (userOpen_) Drop(userName_);
    userOpen_ = false;
    usingDataSource_ = false;
    linked_.clear();
    linkConnect_.clear();
    userPath_.clear();
}

bool TDBConnection::ReconnectUserDb(const LoginPrompt& prompt, QString* error) {
    if (!userOpen_ || !usingDataSource_) return Fail(error, QStringLiteral("データ ソースに接続していません。"));
    // Reopens under the same registered name, so UserDb() keeps returning the same connection.
    // OpenOdbc clears the database name after every attempt, hence the text comes from
    // linkConnect_, and a needed password is asked for again.
    QSqlDatabase db = QSqlDatabase::database(userName_, false);
    db.close();
    QString problem;
    // After a failure userOpen_ stays true while the connection is closed. ConnectionLost then
    // reports true for it, and another ReconnectUserDb call is possible.
    if (OpenOdbc(db, linkConnect_, prompt, &problem, &lastDataSourceSqlError_)) return true;
    return Fail(error, problem);
}

void TDBConnection::Close() {
    if (systemOpen_) Drop(systemName_);
    systemOpen_ = false;
    CloseUserDb();
}

bool TDBConnection::IsSystemDbOpen() const { return systemOpen_; }
bool TDBConnection::IsUserDbOpen() const { return userOpen_; }

QSqlDatabase TDBConnection::SystemDb() const {
    // The false stops Qt from reopening a closed connection on access. Before a successful open,
    // and after a close, the result is an invalid QSqlDatabase, so callers test isValid() or
    // isOpen().
    return systemOpen_ ? QSqlDatabase::database(systemName_, false) : QSqlDatabase();
}

QSqlDatabase TDBConnection::UserDb() const {
    return userOpen_ ? QSqlDatabase::database(userName_, false) : QSqlDatabase();
}

bool TDBConnection::UsingDataSource() const { return usingDataSource_; }
const QList<TLinkedTable>& TDBConnection::LinkedTables() const { return linked_; }
QString TDBConnection::UserDbPath() const { return userPath_; }
QString TDBConnection::LastDataSourceError() const { return lastDataSourceError_; }
QSqlError TDBConnection::LastDataSourceSqlError() const { return lastDataSourceSqlError_; }
QSqlError TDBConnection::LastSqlError() const { return lastSqlError_; }

}  // namespace tavix
