// The data source settings: which ODBC data sources unixODBC knows, building
// "CONNECT.DLK" from the one the user chooses (one linked table per table of
// the server), and switching the user database between "USER.db" and that
// data source with SYSTEM CONNECT written to the settings file.
#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "definitions/database.h"

namespace tavix {

class TSettings;

inline constexpr char DataSourceSetMessage[] = "データ ソースを設定しました。";
inline constexpr char DataSourceFailedMessage[] = "データ ソースの設定に失敗しました。";

// A data source of the ODBC driver manager's configuration.
struct TOdbcDataSource {
    QString Name;
    QString Driver;  // the driver the source names
    bool System = false;  // from the system odbc.ini, else the user's
};

// User data sources first, then system ones, each in the driver manager's
// order. False with error when the driver manager cannot be asked.
bool ListOdbcDataSources(QList<TOdbcDataSource>& sources, QString* error = nullptr);
// The connect text of a named data source: "ODBC;DSN=" + name + ";".
QString DsnConnectText(const QString& name);
// A connect text as the link file keeps it: leading "ODBC;" added when missing.
QString NormalisedConnectText(const QString& connect);
// Whether the text names a data source (DSN=) or a driver (DRIVER=).
bool NamesDataSource(const QString& connect);

// The server catalogue queries tried in order, each giving table names in a
// column NAME: Oracle, SQL Server, PostgreSQL.
inline constexpr int CatalogueQueryCount = 3;
extern const char* const CatalogueQueries[CatalogueQueryCount];

using LinkProgress = std::function<void(int done, int total)>;

struct TLinkResult {
    QList<TLinkedTable> Tables;  // what the link file holds
    // Which list gave the tables: 0..2 a catalogue query, 3 the driver's own
    // table list; -1 when none did.
    int Source = -1;
    QString Error;  // why building failed
};

// Connects to the source of connect (asking login once when it refuses),
// lists its tables (the catalogue queries in order, the first giving at
// least one name; then the driver's table list) and writes dlkPath with one
// linked table per server table, replacing any file there only when done.
// progress hears (0, count) when the count is known and (i, count) after each
// table. False with result->Error on any failure; dlkPath is then untouched.
bool BuildConnectFile(const QString& dlkPath, const QString& connect, const LoginPrompt& login,
                      const LinkProgress& progress, TLinkResult* result = nullptr);

// What the data source command asks of the windows around it.
struct TDataSourceHooks {
    // The data source chooser: fills connect and returns true, false when
    // the user cancels.
    std::function<bool(QString& connect)> ChooseSource;
    LoginPrompt Login;  // asked when the source refuses its connect text
    // Hide the status bar and show the progress panel (true), and back.
    std::function<void(bool shown)> ShowProgress;
    LinkProgress Progress;
    // "データ ソースを設定しました。", or "データ ソースの設定に失敗しました。"
    // with the reason (the driver's message) as a second line.
    MessageSink Messages;
};

struct TDataSourceSwitch {
    bool Connected = false;   // the user database is the data source now
    QString Message;          // what Messages was told; empty when nothing
    QString Detail;           // why linking failed, for the curious
    bool UserDbOpen = false;  // false only when "USER.db" itself failed to open
    QString UserDbError;
};

// After OK in the data source dialog: closes the user database, deletes
// "CONNECT.DLK"; when connect, asks for a data source and builds the link
// file and opens the user database through it; on failure deletes the link
// file again. Then UseDataSource and SYSTEM CONNECT ("true"/"false") follow
// the outcome, and without a data source "USER.db" is opened again. A login
// typed once serves both the linking and the opening; it is not kept.
TDataSourceSwitch SwitchDataSource(TDBConnection& db, TSettings& settings, bool connect,
                                   const TDataSourceHooks& hooks);

}  // namespace tavix
