// The editor's start-up: settings, the data module's loading with the splash
// window, then the frame's drop-down menus of row and sheet kinds.
#pragma once

#include <QString>

namespace tavix {

class RecoveryStore;
class TDM;
class TMDIForm;
class TSettings;

// Substitutes the fonts the layouts name with the ones Debian ships.
void SubstituteFonts();

// Runs the frame's initialisation and the data module's loading in the order
// of start-up. Messages reach the user through ShowMessage. Returns false when
// the loading stopped at a step (the user has been told which and why).
bool StartUp(TMDIForm& frame, TDM& dataModule, TSettings& settings, const QString& programFolder);

// Whether documents get recovery copies: the store's folder is made or
// checked once; when it cannot be used (none, another user's, open to others)
// one message says so, unless autosave is off anyway, and false is returned:
// the windows then write no copies.
bool PrepareRecovery(TMDIForm& frame, RecoveryStore& store, const TSettings& settings);

// After start-up, once the frame can make document windows: offers the
// recovery copies a crashed session left (nothing when there are none) and
// opens each one chosen for restoring under its original name, modified, as
// a window that goes on writing its copy. Returns how many were opened.
int RestoreRecoveryCopies(TMDIForm& frame, RecoveryStore& store);

}  // namespace tavix
