// The data module TDM: opens the system and user databases and loads every
// definition (catalogue, roll-up and output maps, tree classes, views, row and
// sheet kinds, layout, print masks, default header, summary and title
// templates) once at start-up. The menus of the row and sheet kinds and the
// table reference window are the frame's, built from these tables afterwards.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "definitions/database.h"
#include "engine/docfile.h"
#include "definitions/layout.h"
#include "definitions/settings.h"
#include "engine/templates.h"
#include "definitions/views.h"

namespace tavix {

// Everything the start-up loading fills. Read-only once loaded: TDM hands it
// out only as a const object.
struct TDefinitionSet {
    Definitions Defs;  // ClassDef, TreeClasses, SummaryMap, EcoMap, Masks, RowDefs, SheetDefs, templates
    TViewList Views;
    tavix::Layout Layout;  // FormCtrls, TitleCtrls, ListCtrls and the problems found reading them
    std::string LayoutFile;
    std::vector<std::string> MaskHeader;  // the names of MASK.PSF's first line
    TRecordData DefaultHeader;

    const std::vector<TCtrl>& FormCtrls() const { return Layout.FormCtrls; }
    const std::vector<TCtrl>& TitleCtrls() const { return Layout.TitleCtrls; }
    const std::vector<TCtrl>& ListCtrls() const { return Layout.ListCtrls; }
};

// The steps of the loading, in their order. The numbers are what tavix-cli
// shows for a step the loading stopped at ("手順 6").
enum class LoadStep {
    None = 0,
    Lists = 1,
    SystemDb = 2,
    Branding = 3,
    UserDb = 4,
    Splash = 5,
    Catalogue = 6,
    SummaryMap = 7,
    TreeClasses = 8,
    Views = 9,
    RowKinds = 10,
    SheetKinds = 11,
    OutputMap = 12,
    Layout = 13,
    Masks = 14,
    DefaultHeader = 15,
    Templates = 17,
};

struct LoadReport {
    bool Ok = false;
    LoadStep FailedStep = LoadStep::None;
    QString Table;  // table or file of the failed step
    QString Error;  // the database engine's or the file's message
    // Definitions beyond the fixed capacities that were left out, and other
    // things the user should know; loading went on.
    QStringList Warnings;
    struct Count {
        QString Table;
        int Records = 0;  // records read (including any left out)
    };
    std::vector<Count> Counts;  // in loading order

    // "TABLE: message" for the failure; empty when loading succeeded.
    QString ErrorText() const;
};

// What the loading asks of the program around it.
struct LoadHooks {
    std::function<void()> ShowSplash;  // step 5
    MessageSink Messages;              // e.g. "ローカル・データベースを使用します。"
    LoginPrompt Login;                 // data source refusing its stored connect text
};

class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // The start-up loading. settings must have been read (ReadAtStartup);
    // branding is applied to it. On failure the loading ends at the failing
    // step, Report() says why, and what was loaded before it stays.
    bool DataModule1Init(TSettings& settings, const LoadHooks& hooks = {});
    // Reloads the views from COL and COL2 (after the column sets have been
    // edited, with every document window closed).
    bool SetView();
    // Replaces the print masks after the options dialog rewrote "MASK.PSF"
    // (at most MaxMasks are kept, as at start-up).
    void SetMasks(std::vector<std::string> header, std::vector<TMaskClass> masks);
    // Closes both databases; errors are ignored.
    void DataModule1Destroy();

    const LoadReport& Report() const { return report_; }
    const TDefinitionSet& Defs() const { return *defs_; }
    std::shared_ptr<const TDefinitionSet> SharedDefs() const { return defs_; }
    TDBConnection& Db() { return db_; }
    const TDBConnection& Db() const { return db_; }

private:
    bool Fail(LoadStep step, const QString& table, const QString& error);
    bool LoadCatalogue(TDefinitionSet& d);
    void WarnAboutUnsavableNames(const std::vector<TClass>& columns, const std::vector<QString>& ids);
    bool LoadSummaryMap(TDefinitionSet& d);
    bool LoadTreeClasses(TDefinitionSet& d);
    bool LoadViews(TDefinitionSet& d, LoadStep step);
    bool LoadRowKinds(TDefinitionSet& d);
    bool LoadSheetKinds(TDefinitionSet& d);
    bool LoadOutputMap(TDefinitionSet& d);
    void LoadMasks(TDefinitionSet& d, const QString& folder);
    void Warn(const QString& text);
    void Counted(const QString& table, int records);

    TDBConnection db_;
    std::shared_ptr<TDefinitionSet> defs_;
    LoadReport report_;
};

// Reads "MASK.PSF" text (CP932 bytes): the names of line 1 into header, one
// mask per further line. Masks beyond the capacity are left out and counted
// in *excess; *firstBadLine gets the 1-based number of the first line that is
// not CP932 (its bad bytes read as U+FFFD), 0 when there is none.
void ParseMaskFile(std::string_view bytes, std::vector<std::string>& header, std::vector<TMaskClass>& masks,
                   int* excess = nullptr, int* firstBadLine = nullptr);

// The SQL of a drop-down reference (sysclass refarence): a query text of the
// definitions ("SELECT ...") as it stands, or "SELECT * FROM" the table or
// view of that name, quoted. Empty, with the reason in *problem, when the
// name is no table or view of db.
QString ListQueryText(const QSqlDatabase& db, const QString& reference, QString* problem = nullptr);
// The first field of every record of that query, in order, null values
// skipped. False with the reason (or the engine's message) when it fails.
bool ReadListChoices(const QSqlDatabase& db, const QString& reference, std::vector<std::string>& choices,
                     QString* error = nullptr);
// The list of a template parameter: the first field of every record of the
// table or view named name, never SQL text in the name (a saved query of the
// old system is a view here). False with the reason when db has no table or
// view of that name, or with the engine's message.
bool ReadParameterChoices(const QSqlDatabase& db, const QString& name, std::vector<std::string>& choices,
                          QString* error = nullptr);

// The new document the document window builds when no file is requested: the
// header is DefaultHeader; one top sheet per tree class, its cells from
// SummaryTemplate and the class's title in its first caption column, with the
// total rows of the first sheet kind for its class at level 1. False when a
// parameter prompt abandoned the copy (error says where).
bool BuildNewDocument(const TDefinitionSet& defs, Document& doc, TRecordData& header, ParameterPrompt& prompt,
                      std::string* error = nullptr);

// Whether folder holds an installation: a settings file naming a system
// database that exists.
bool HasInstallation(const QString& folder);

}  // namespace tavix
