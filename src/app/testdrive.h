// A way in for the tests that run the real program (offscreen, as a child
// process): `tavix --test-drive STEPS` carries out the steps one after the
// other inside the running program, as a user at the keyboard would, while
// start-up, dialogs and windows come and go. One step per line:
//
//   wait NAME      until a visible widget of that object name exists
//   focus NAME     the same, then that widget gets the focus
//   type TEXT      TEXT typed into the focused widget, a key per character
//   key NAME       one key by its name ("Return", "Escape", "Tab")
//   command NAME   a command of the command table, as its menu item runs it
//   autosave-every MS  the document windows' autosave timers fire every MS
//                  milliseconds from now on
//   say TEXT       TEXT as a line on standard output
//
// A step that cannot be carried out within 20 s ends the program with exit
// code 3, naming the step on standard error. Nothing here runs without the
// switch.
#pragma once

#include <QString>

namespace tavix {

class TMDIForm;

// Starts carrying out steps (newline-separated) in the event loop; the
// frame is where documents, commands and windows are found.
void StartTestDrive(TMDIForm& frame, const QString& steps);

}  // namespace tavix
