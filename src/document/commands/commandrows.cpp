// The rows of the command table. Commands a later part of the program carries
// out have no rule yet: their actions stay disabled until they get one.
#include "document/commands/command.h"

#include "document/commands/windowcommands.h"
#include "document/documentframe.h"
#include "engine/clipboardtext.h"
#include "engine/sheetops.h"

namespace tavix {

namespace {

bool Always(const CommandState&) { return true; }
bool InWindow(const CommandState& s) { return s.Window; }
bool BelowAnotherSheet(const CommandState& s) { return s.Window && UpperSheet(s.Target.Sheet); }
// A row (not a total row, not a blank line) is current.
bool OnARow(const CommandState& s) { return s.Window && LowerSheetEnabled(s.Target.Current()); }
bool Never(const CommandState&) { return false; }
bool ReferenceReady(const CommandState& s) { return s.ReferenceWindow; }
bool ReferenceInWindow(const CommandState& s) { return s.Window && s.ReferenceWindow; }
bool DataModuleReady(const CommandState& s) { return s.DataModule; }
// Cut, copy and paste act on the grid or an editor that has the focus.
bool OnGridOrEditor(const CommandState& s) { return s.Window && CopyRoute(s.Target.Focus) != ClipRoute::Off; }

// CanRedo describes the undo journal, which is shared by the whole process, so it can be true
// while no document window is active. The Window test keeps Redo off then, since RedoClick runs on
// a window.
bool Redoable(const CommandState& s) { return s.Window && s.CanRedo; }
// This rule and the two after it are Checked rules: they report the state taken for the pass and
// change nothing. The row's own function switches the visibility, and the mark follows once a
// later pass takes a new state. None of them tests Window; for the tree, the row's InWindow rule
// already disables the command when there is no window.
bool TreeShown(const CommandState& s) { return s.TreeShown; }
bool ToolBarShown(const CommandState& s) { return s.ToolBarShown; }
bool StatusBarShown(const CommandState& s) { return s.StatusBarShown; }

}  // namespace

std::vector<std::optional<CommandId>> FileMenuCommands(bool frameOwn) {
    using Id = CommandId;
    std::vector<std::optional<CommandId>> items = {Id::New, Id::Open, Id::Close, Id::Save, Id::SaveAs, Id::Html, {}};
    if (frameOwn) items.insert(items.end(), {Id::UserInfo, {}});
    items.insert(items.end(), {Id::Preview, Id::Print, {}, Id::Exit});
    return items;
}

const std::vector<CommandRow>& CommandRows() {
    using W = CommandContext;
    using F = DocumentFrame;
    using Id = CommandId;
    static const std::vector<CommandRow> rows = {
        // File
        {.Id = Id::New, .Name = "New", .Caption = "新規(&N)...", .Keys = "Ctrl+N", .Button = "New", .Hint = "新規作成",
         .Enabled = Always, .RunInFrame = [](F& f, int) { f.NewChild(); }},
        {.Id = Id::Open, .Name = "Open", .Caption = "開く(&O)...", .Keys = "Ctrl+O", .Button = "Open", .Hint = "開く",
         .Enabled = Always, .RunInFrame = [](F& f, int) { f.OpenChild(); }},
        {.Id = Id::Close, .Name = "Close", .Caption = "閉じる(&C)", .Enabled = InWindow,
         .RunInWindow = [](W& w, int) { commands::Close(w); }},
        {.Id = Id::Save, .Name = "Save", .Caption = "上書き保存(&S)", .Keys = "Ctrl+S", .Button = "Save", .Hint = "保存",
         .Enabled = InWindow, .RunInWindow = [](W& w, int) { commands::Save(w); }},
        {.Id = Id::SaveAs, .Name = "SaveAs", .Caption = "名前を付けて保存(&A)...", .Enabled = InWindow,
         .RunInWindow = [](W& w, int) { commands::SaveAs(w); }},
        // Written by the output folder; the frame binds it.
        {.Id = Id::Html, .Name = "Html", .Caption = "HTML 形式で保存(&H)...", .Enabled = InWindow, .FrameBinds = true,
         .CommitsEditor = true},
        // The frame runs the settings dialogs, with or without a document window.
        {.Id = Id::UserInfo, .Name = "UserInfo", .Caption = "ユーザー情報設定(&I)...", .Enabled = DataModuleReady, .FrameBinds = true},
        // The report commands of the output folder; the frame binds them.
        {.Id = Id::Preview, .Name = "Preview", .Caption = "印刷プレビュー(&V)...", .Button = "Preview", .Hint = "ﾌﾟﾚﾋﾞｭｰ",
         .Enabled = InWindow, .FrameBinds = true},
        {.Id = Id::Print, .Name = "Print", .Caption = "印刷(&P)...", .Button = "Print", .Hint = "印刷", .Enabled = InWindow,
         .FrameBinds = true},
        {.Id = Id::Exit, .Name = "Exit", .Caption = "終了(&X)", .Enabled = Always, .RunInFrame = [](F& f, int) { f.CloseFrame(); }},
        {.Id = Id::OrderDb, .Name = "OrderDb", .Caption = "受注DB登録", .Button = "Db", .Hint = "受注DB登録", .Visible = false},

        // Edit
        {.Id = Id::Undo, .Name = "Undo", .Caption = "元に戻す(&U)", .Keys = "Ctrl+Z", .Enabled = InWindow,
         .RunInFrame = [](F& f, int) { ReplayJournal(f, false); }, .CommitsEditor = true},
        {.Id = Id::Redo, .Name = "Redo", .Caption = "やり直し(&R)", .Keys = "Ctrl+Y;Ctrl+Shift+Z",
         .Enabled = Redoable, .RunInFrame = [](F& f, int) { ReplayJournal(f, true); }, .CommitsEditor = true},
        // The grid takes Ctrl+Insert, Shift+Insert and Shift+Delete as well (ClipboardKey).
        {.Id = Id::Cut, .Name = "Cut", .Caption = "切り取り(&T)", .Keys = "Ctrl+X", .Button = "Cut",
         .Hint = "切り取り", .Enabled = OnGridOrEditor, .RunInWindow = [](W& w, int) { commands::Cut(w); }},
        {.Id = Id::Copy, .Name = "Copy", .Caption = "コピー(&C)", .Keys = "Ctrl+C", .Button = "ClipCopy",
         .Hint = "ｺﾋﾟｰ", .Enabled = OnGridOrEditor, .RunInWindow = [](W& w, int) { commands::Copy(w); }},
        {.Id = Id::Paste, .Name = "Paste", .Caption = "貼り付け(&P)", .Keys = "Ctrl+V", .Button = "Paste",
         .Hint = "貼り付け", .Enabled = OnGridOrEditor, .RunInWindow = [](W& w, int) { commands::Paste(w); }},
        // The tool button opens the row kinds; each kind runs the command with
        // its number. The row and sheet commands commit an open cell editor first.
        {.Id = Id::RowInsert, .Name = "RowInsert", .Caption = "行挿入", .Button = "RowInsert", .Hint = "行追加", .Enabled = InWindow,
         .RunInWindow = [](W& w, int tag) { commands::RowInsert(w, tag); }, .CommitsEditor = true},
        // The "共有" items: the tag is the Seq of the shared sheet's row.
        {.Id = Id::ShareInsert, .Name = "ShareInsert", .Caption = "共有", .Enabled = InWindow,
         .RunInWindow = [](W& w, int seq) { commands::ShareInsert(w, seq); }, .CommitsEditor = true},
        {.Id = Id::RowDelete, .Name = "RowDelete", .Caption = "行削除", .Button = "RowDelete", .Hint = "行削除", .Enabled = InWindow,
         .RunInWindow = [](W& w, int) { commands::RowDelete(w); }, .CommitsEditor = true},
        {.Id = Id::SheetCreate, .Name = "SheetCreate", .Caption = "シート作成(&N)", .Button = "btnSheet", .Hint = "ｼｰﾄ作成",
         .Enabled = InWindow, .RunInWindow = [](W& w, int tag) { commands::SheetCreate(w, tag); }, .CommitsEditor = true},
        {.Id = Id::SheetChange, .Name = "SheetChange", .Caption = "シート変更", .Enabled = InWindow,
         .RunInWindow = [](W& w, int tag) { commands::SheetChange(w, tag); }, .CommitsEditor = true},
        {.Id = Id::SheetDelete, .Name = "SheetDelete", .Caption = "下位シート削除", .Enabled = InWindow,
         .RunInWindow = [](W& w, int) { commands::SheetDelete(w); }, .CommitsEditor = true},
        // The tree's "シートの削除" has no command of its own: offered, and does nothing.
        {.Id = Id::TreeSheetDelete, .Name = "TreeSheetDelete", .Caption = "シートの削除", .Enabled = InWindow,
         .RunInWindow = [](W&, int) {}},
        // Shown by the frame, which holds the window.
        {.Id = Id::TableReference, .Name = "TableReference", .Caption = "テーブル参照", .Keys = "F8", .Button = "RefBtn", .Hint = "ﾃｰﾌﾞﾙ参照",
         .Enabled = ReferenceInWindow, .FrameBinds = true},

        // View
        {.Id = Id::ToolBar, .Name = "ToolBar", .Caption = "ツール バー(&T)", .Enabled = Always, .Checked = ToolBarShown,
         .RunInFrame = [](F& f, int) { f.SetToolBarVisible(!f.ToolBarVisible()); }},
        {.Id = Id::StatusBar, .Name = "StatusBar", .Caption = "ステータス バー(&S)", .Enabled = Always, .Checked = StatusBarShown,
         .RunInFrame = [](F& f, int) { f.SetStatusBarVisible(!f.StatusBarVisible()); }},
        {.Id = Id::Tree, .Name = "Tree", .Caption = "ツリー(&V)", .Button = "btnView", .Hint = "ﾂﾘｰ表示", .Enabled = InWindow,
         .Checked = TreeShown, .RunInWindow = [](W& w, int) { commands::Tree(w); }},
        {.Id = Id::Font, .Name = "Font", .Caption = "フォント(&F)...", .Enabled = InWindow,
         .RunInWindow = [](W& w, int) { commands::Font(w); }},

        // Search and sheet moves
        // The search and replace dialogs belong to the frame; it binds these.
        {.Id = Id::Search, .Name = "Search", .Caption = "検索(&F)...", .Keys = "Ctrl+F", .Button = "Find", .Hint = "検索",
         .Enabled = InWindow, .FrameBinds = true},
        {.Id = Id::Replace, .Name = "Replace", .Caption = "置換(&R)...", .Keys = "Ctrl+R", .Enabled = InWindow, .FrameBinds = true},
        {.Id = Id::FindNext, .Name = "FindNext", .Caption = "次を検索(&S)", .Keys = "F3", .Enabled = InWindow, .FrameBinds = true},
        {.Id = Id::FindPrevious, .Name = "FindPrevious", .Caption = "前を検索(&P)", .Keys = "Shift+F3", .Enabled = InWindow, .FrameBinds = true},
        {.Id = Id::UpperSheet, .Name = "UpperSheet", .Caption = "上位シートに移動", .Button = "Parent", .Hint = "上位ｼｰﾄに移動",
         .Enabled = BelowAnotherSheet, .RunInWindow = [](W& w, int) { commands::UpperSheet(w); }, .CommitsEditor = true},
        {.Id = Id::LowerSheet, .Name = "LowerSheet", .Caption = "下位シートに移動", .Button = "btnChild", .Hint = "下位ｼｰﾄに移動",
         .Enabled = OnARow, .RunInWindow = [](W& w, int) { commands::LowerSheet(w); }, .CommitsEditor = true},

        // Format
        // The focus decides what they reach: the grid's block or the field a
        // field editor is on. With an open cell editor, the tree or no field
        // they are enabled and do nothing.
        {.Id = Id::DecimalsUp, .Name = "DecimalsUp", .Caption = "小数点表示桁を上げる(&I)", .Button = "btnDecup", .Hint = "小数点表示桁上げ",
         .Enabled = InWindow, .RunInWindow = [](W& w, int) { commands::DecimalsUp(w); }},
        {.Id = Id::DecimalsDown, .Name = "DecimalsDown", .Caption = "小数点表示桁を下げる(&D)", .Button = "btnDecdown",
         .Hint = "小数点表示桁下げ", .Enabled = InWindow, .RunInWindow = [](W& w, int) { commands::DecimalsDown(w); }},
        {.Id = Id::AlignLeft, .Name = "AlignLeft", .Caption = "左詰め", .Button = "btnLeft", .Hint = "左詰め", .Enabled = InWindow,
         .RunInWindow = [](W& w, int) { commands::AlignLeft(w); }},
        {.Id = Id::AlignCenter, .Name = "AlignCenter", .Caption = "中央配置", .Button = "btnCenter", .Hint = "中央", .Enabled = InWindow,
         .RunInWindow = [](W& w, int) { commands::AlignCenter(w); }},
        {.Id = Id::AlignRight, .Name = "AlignRight", .Caption = "右詰め", .Button = "btnRight", .Hint = "右詰め", .Enabled = InWindow,
         .RunInWindow = [](W& w, int) { commands::AlignRight(w); }},
        {.Id = Id::Rounding, .Name = "Rounding", .Caption = "まるめ計算(&R)...", .Button = "BtnAppend", .Hint = "まるめ計算",
         .Enabled = InWindow, .RunInWindow = [](W& w, int) { commands::Rounding(w); }},
        {.Id = Id::Formula, .Name = "Formula", .Caption = "計算式(&C)...", .Button = "btnProp", .Hint = "計算式",
         .Enabled = InWindow, .RunInWindow = [](W& w, int) { commands::Formula(w); }},
        {.Id = Id::RowTemplate, .Name = "RowTemplate", .Caption = "行ﾃﾝﾌﾟﾚｰﾄ", .Button = "Tmp", .Hint = "行ﾃﾝﾌﾟﾚｰﾄ", .Checked = Never,
         .Visible = false},

        // Grid column header. Enabled in any focus; they reach the grid's
        // selection only and do nothing elsewhere.
        {.Id = Id::ColumnReplace, .Name = "ColumnReplace", .Caption = "選択列の置換(&R)...", .Enabled = InWindow,
         .RunInWindow = [](W& w, int) { commands::ColumnReplace(w); }},
        {.Id = Id::ColumnWidth, .Name = "ColumnWidth", .Caption = "列幅(&C)...", .Enabled = InWindow,
         .RunInWindow = [](W& w, int) { commands::ColumnWidth(w); }},
        {.Id = Id::HideColumn, .Name = "HideColumn", .Caption = "表示しない(&H)", .Enabled = InWindow,
         .RunInWindow = [](W& w, int) { commands::HideColumn(w); }},
        {.Id = Id::ShowColumns, .Name = "ShowColumns", .Caption = "再表示(&U)", .Visible = false},

        // The frame's group, tools, window and help menus
        // The frame closes the documents, runs the dialog and reloads its reference window.
        {.Id = Id::ReferenceGroups, .Name = "ReferenceGroups", .Caption = "テーブル参照(&T)...", .Enabled = ReferenceReady, .FrameBinds = true},
        // Column sets and the data source close the documents first and reload after.
        {.Id = Id::ColumnSets, .Name = "ColumnSets", .Caption = "表示列(&C)...", .Enabled = DataModuleReady, .FrameBinds = true},
        {.Id = Id::Options, .Name = "Options", .Caption = "オプション(&O)...", .Enabled = DataModuleReady, .FrameBinds = true},
        {.Id = Id::DataSource, .Name = "DataSource", .Caption = "データソースの設定(&S)", .Enabled = DataModuleReady, .FrameBinds = true},
        {.Id = Id::Tile, .Name = "Tile", .Caption = "並べて表示(&T)", .Enabled = Always,
         .RunInFrame = [](F& f, int) { f.TileWindows(); }},
        {.Id = Id::Cascade, .Name = "Cascade", .Caption = "重ねて表示(&C)", .Enabled = Always,
         .RunInFrame = [](F& f, int) { f.CascadeWindows(); }},
        {.Id = Id::HelpContents, .Name = "HelpContents", .Caption = "目次(&C)", .Enabled = Always,
         .RunInFrame = [](F& f, int) { f.ShowHelp(); }},
        {.Id = Id::HelpOptions, .Name = "HelpOptions", .Caption = "オプション(&O)...", .Visible = false},
        {.Id = Id::HelpSearch, .Name = "HelpSearch", .Caption = "キーワードで検索(&S)...", .Visible = false},
        // Its caption comes from the branding.
        {.Id = Id::HomePage, .Name = "HomePage", .Caption = "", .Enabled = Always, .RunInFrame = [](F& f, int) { f.ShowHomePage(); }},
        {.Id = Id::About, .Name = "About", .Caption = "バージョン情報(&A)...", .Enabled = Always,
         .RunInFrame = [](F& f, int) { f.ShowAbout(); }},
    };
    return rows;
}

}  // namespace tavix
