// The frame's "データソースの設定(&S)" after every document window is
// closed: the options dialog with only its data source tab, then the switch
// of the user database (definitions/datasource.h) with the chooser, the
// login prompt and the frame's progress panel.
#pragma once

#include <functional>

#include "definitions/datasource.h"

class QWidget;

namespace tavix {

class TSettings;
struct Definitions;

struct DataSourceCommandHooks {
    // Defaults: TDataSourceDialog::Choose and the login dialog (AskLogin).
    std::function<bool(QWidget* parent, QString& connect)> ChooseSource;
    LoginPrompt Login;
    // The frame's progress panel: shown in place of the status bar while
    // the tables are linked, and the bar's position.
    std::function<void(bool shown)> ShowProgress;
    LinkProgress Progress;
    // Replaces the options dialog (tests): true for OK with the check box.
    std::function<bool(QWidget* parent, bool& connect)> AskConnect;
    // After OK, before the user database is closed: whatever reads it lets go.
    std::function<void()> BeforeSwitch;
};

struct DataSourceCommandResult {
    bool Accepted = false;  // OK was pressed: the user database was reopened
    TDataSourceSwitch Switch;
};

// Steps 2 to 6: the dialog; on OK the switch, its message through
// ShowMessage, and an error message when not even "USER.db" opens. The
// caller re-initialises the table reference window when Accepted (its query
// closed in BeforeSwitch).
DataSourceCommandResult RunDataSourceCommand(QWidget* parent, TSettings& settings, const Definitions& defs,
                                             TDBConnection& db, const DataSourceCommandHooks& hooks = {});

}  // namespace tavix
