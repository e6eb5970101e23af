// One row per command of the editor: its caption, keys, tool button and hint,
// the rule that enables it and what it does. The frame, the document windows'
// menus, their popup menus and the tool bar all show the same rows.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/commandtarget.h"

namespace tavix {

class CommandContext;
class DocumentFrame;

// Every command, in the order of the table's rows.
enum class CommandId {
    New, Open, Close, Save, SaveAs, Html, UserInfo, Preview, Print, Exit, OrderDb,
    Undo, Redo, Cut, Copy, Paste, RowInsert, ShareInsert, RowDelete, SheetCreate, SheetChange, SheetDelete,
    TreeSheetDelete, TableReference,
    ToolBar, StatusBar, Tree, Font,
    Search, Replace, FindNext, FindPrevious, UpperSheet, LowerSheet,
    DecimalsUp, DecimalsDown, AlignLeft, AlignCenter, AlignRight, Rounding, Formula, RowTemplate,
    ColumnReplace, ColumnWidth, HideColumn, ShowColumns,
    ReferenceGroups, ColumnSets, Options, DataSource, Tile, Cascade, HelpContents, HelpOptions, HelpSearch,
    HomePage, About,
};

// What the enabled rules look at: taken once per state-update pass.
struct CommandState {
    bool Window = false;          // a document window is active
    CommandTarget Target;         // what the active window's commands act on
    bool EditorOpen = false;      // the grid's cell editor is open
    bool SheetPage = false;       // the sheet page (明細書) is shown
    bool TreeShown = false;       // the window's sheet tree is visible
    bool ToolBarShown = false;    // the frame's bars
    bool StatusBarShown = false;
    bool ReferenceWindow = false; // the frame holds the table reference window
    bool DataModule = false;      // the frame holds the data module (the settings dialogs)
    // The frame shows a report preview: only the preview's own buttons act,
    // so the table turns every command off, whatever its rule says.
    bool Preview = false;
    bool CanRedo = false;         // the journal holds an undone group to redo
};

using CommandRule = bool (*)(const CommandState&);

struct CommandRow {
    CommandId Id;
    const char* Name;             // also the object name of its action
    const char* Caption;          // menu caption with its accelerator
    const char* Keys = "";        // shortcuts in portable text, ";" between alternatives
    const char* Button = nullptr; // the frame's tool button showing it
    const char* Hint = nullptr;   // the tool button's hint
    CommandRule Enabled = nullptr;  // null: a command this build does not carry out yet
    CommandRule Checked = nullptr;  // set for toggles: the state the check mark shows
    // What it does: in the active document window, or in the frame.
    void (*RunInWindow)(CommandContext& window, int tag) = nullptr;
    void (*RunInFrame)(DocumentFrame& frame, int tag) = nullptr;
    // Neither: its work lives above the document window and the frame binds it.
    bool FrameBinds = false;
    // An open cell editor commits and closes before the command runs.
    bool CommitsEditor = false;
    bool Visible = true;
};

// Whether row's action is enabled in state: its rule, and no command in
// preview mode (only the preview's own buttons act there).
bool CommandEnabled(const CommandRow& row, const CommandState& state);

// The "ファイル(&F)" menu, as the frame shows it without a document window
// (frameOwn, with the user information item) and as the window merges it
// in; an empty entry is a separator.
std::vector<std::optional<CommandId>> FileMenuCommands(bool frameOwn);

// Every command, the frame's and the document windows', in one table.
const std::vector<CommandRow>& CommandRows();
// The row of a command.
const CommandRow& RowOf(CommandId id);
// The row of that name (the test drive's scripts name commands); null for none.
const CommandRow* FindCommand(std::string_view name);

}  // namespace tavix
