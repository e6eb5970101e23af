// The two databases the program works with, through Qt SQL.
//
// System database: the SQLite file BaseName + ".db" in the program folder.
// User database: the local SQLite file "USER.db", or, when the settings say
// CONNECT=true, the ODBC data source described by "CONNECT.DLK" (a small
// SQLite file holding the connect text and the linked tables). When the data
// source cannot be reached or read the user is told
// "ローカル・データベースを使用します。" and "USER.db" is used for this run.
//
// Connect texts never hold a password: when the source refuses the stored
// text, the LoginPrompt is asked for a user and password.
#pragma once

#include "definitions/messageicon.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <functional>
#include <utility>


namespace tavix {

class TSettings;

inline constexpr char UserDbFileName[] = "USER.db";
inline constexpr char ConnectFileName[] = "CONNECT.DLK";
inline constexpr char SystemDbSuffix[] = ".db";
inline constexpr char LocalDatabaseMessage[] = "ローカル・データベースを使用します。";
inline constexpr char NoDatabaseEngineMessage[] = "ﾃﾞｰﾀﾍﾞｰｽが見つかりません。";

// Shows one message to the user (a message box in the editor, a line on
// stderr in the command-line tool). Only OK is offered.
using MessageSink = std::function<void(MsgIcon icon, const QString& text)>;

struct TLogin {
    QString User;
    QString Password;
};
// Asked once when the data source refuses the stored connect text. Gets the
// connect text (no password in it) and the driver's error; fills login and
// returns true to try again, false to give up.
using LoginPrompt = std::function<bool(const QString& connect, const QString& error, TLogin& login)>;
// Login from the environment: TAVIX_DB_PASSWORD (required) and TAVIX_DB_USER
// (optional; without it the user of the connect text stays).
LoginPrompt EnvironmentLoginPrompt();

// One linked table: the name the program uses and the table at the source,
// with its schema as the server's catalogue gave it (empty: the source's
// default). The source's name is one name, dots and all.
struct TLinkedTable {
    TLinkedTable() = default;
    TLinkedTable(QString name, QString sourceTableName, QString sourceSchema = QString())
        : Name(std::move(name)), SourceTableName(std::move(sourceTableName)), SourceSchema(std::move(sourceSchema)) {}
    QString Name;
    QString SourceTableName;
    QString SourceSchema;
};

// Contents of "CONNECT.DLK". Connect is the ODBC connect text, with or
// without a leading "ODBC;" (for example "ODBC;DSN=sales;DATABASE=est").
struct TConnectFile {
    QString Connect;
    QList<TLinkedTable> Tables;  // in order; the first is checked on opening
};

// Creates (replacing) a link file. Password items (PWD=, PASSWORD=) are
// removed from the connect text before it is stored. progress, when given,
// hears (tables stored, table count) after each linked table.
bool WriteConnectFile(const QString& path, const TConnectFile& contents, QString* error = nullptr,
                      const std::function<void(int done, int total)>& progress = {});
bool ReadConnectFile(const QString& path, TConnectFile& contents, QString* error = nullptr);
// The connect text with every PWD=/PASSWORD= item removed.
QString StripPassword(const QString& connect);
// A value of a connect text item as ODBC connection strings quote it: one
// holding ";", "{" or "}" (or spaces at an end) wrapped in braces, "}"
// doubled inside; any other value as it is.
QString QuoteConnectValue(const QString& value);
// The value of the connect text's first item of that key (letter case
// aside), braces taken off; empty when there is none.
QString ConnectValue(const QString& connect, const char* key);
// "KEY=value" with the value quoted.
QString ConnectItemText(const char* key, const QString& value);

// Opens an ODBC connection registered under connectionName from a connect
// text (its password items are ignored). When the source refuses it, prompt
// (if any) is asked once for a login and the connection tried again; the
// password is not kept in the connection afterwards. On failure the
// connection name is removed again, error gets the driver's message and
// sqlError the driver's error with its native code.
bool OpenOdbcDatabase(const QString& connectionName, const QString& connect, const LoginPrompt& prompt,
                      QString* error = nullptr, QSqlError* sqlError = nullptr);
// True when db's link to its server is gone (closed, or an ODBC connection
// its driver reports dead); false while it stands or cannot be told.
bool ConnectionLost(const QSqlDatabase& db);

// Owns the open system and user databases. Every instance has its own Qt SQL
// connection names, so tests can make as many as they like. Do not keep
// QSqlDatabase copies past CloseUserDb()/Close().
class TDBConnection {
public:
    TDBConnection();
    ~TDBConnection();  // Close()
    TDBConnection(const TDBConnection&) = delete;
    TDBConnection& operator=(const TDBConnection&) = delete;

    void SetMessageSink(MessageSink sink);
    void SetLoginPrompt(LoginPrompt prompt);

    // Checks that the SQLite driver is there; otherwise error gets
    // "ﾃﾞｰﾀﾍﾞｰｽが見つかりません。" and the result is false.
    bool DBConnect(QString* error = nullptr);

    // Opens ProgramFolder/BaseName.db. False with a message in error when the
    // name is empty, the file is missing or is not a database.
    bool OpenSystemDb(const TSettings& settings, QString* error = nullptr);

    // Opens the user database by the start-up rule: through "CONNECT.DLK"
    // when settings.UseDataSource, falling back to "USER.db" with the
    // information message; "USER.db" otherwise. False with error when
    // "USER.db" itself cannot be opened.
    bool OpenUserDb(const TSettings& settings, QString* error = nullptr);
    // Opens the user database through "CONNECT.DLK" alone, asking prompt for
    // a login: true when the data source answered; false with error (and no
    // user database open) when the file is missing, links no table or the
    // source cannot be reached. There is no fall-back and no message.
    bool OpenLinkedUserDb(const TSettings& settings, const LoginPrompt& prompt, QString* error = nullptr);
    void CloseUserDb();
    // Opens the data source's connection again in place after it was lost
    // (copies of UserDb() stay valid), asking prompt for a login when the
    // source wants one. False with error when it cannot be reached, or
    // when the user database is no data source.
    bool ReconnectUserDb(const LoginPrompt& prompt, QString* error = nullptr);
    // Closes the system database, then the user database; errors are ignored.
    void Close();

    bool IsSystemDbOpen() const;
    bool IsUserDbOpen() const;
    QSqlDatabase SystemDb() const;  // invalid when not open
    QSqlDatabase UserDb() const;    // invalid when not open
    // True when UserDb() is the data source of "CONNECT.DLK".
    bool UsingDataSource() const;
    // The linked tables of the open data source; empty for a local database.
    const QList<TLinkedTable>& LinkedTables() const;
    // Path of the file UserDb() was opened from (USER.db or CONNECT.DLK).
    QString UserDbPath() const;
    // Why the last OpenUserDb() fell back to "USER.db"; empty when it did not.
    QString LastDataSourceError() const;
    // The driver's own error behind LastDataSourceError(), with its native
    // code; invalid when the failure was found before the driver was asked
    // (no link file, no linked table, no ODBC driver).
    QSqlError LastDataSourceSqlError() const;
    // The driver's error of the last local file that did not open (system
    // database or "USER.db"); invalid when the file was missing.
    QSqlError LastSqlError() const;

private:
    bool OpenLocalFile(const QString& connection, const QString& path, QString* error);
    bool OpenDataSource(const QString& dlkPath, const LoginPrompt& prompt, QString* error);
    void Notify(MsgIcon icon, const QString& text) const;

    QString systemName_;
    QString userName_;
    bool systemOpen_ = false;
    bool userOpen_ = false;
    bool usingDataSource_ = false;
    QString userPath_;
    QString lastDataSourceError_;
    QSqlError lastDataSourceSqlError_;
    QSqlError lastSqlError_;
    QList<TLinkedTable> linked_;
    QString linkConnect_;
    MessageSink sink_;
    LoginPrompt prompt_;
};

// The file of folder whose name equals name without regard to letter case
// (the exact spelling wins); folder + "/" + name when there is none.
QString FindFileNoCase(const QString& folder, const QString& name);

}  // namespace tavix
