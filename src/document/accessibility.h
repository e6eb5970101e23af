// What assistive technology reads of the program's own painted widgets: the
// sheet grid as a table, the status bar's panels as texts.
#pragma once

namespace tavix {

// Once per process, before the first window is shown (an interface Qt made
// for a widget before is kept for its life).
void InstallAccessibleFactories();

}  // namespace tavix
