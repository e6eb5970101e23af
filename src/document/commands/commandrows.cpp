// The rows of the command table. Commands a later part of the program carries
// out have no rule yet: their actions stay disabled until they get one.
#include "document/commands/command.h"

#include "document/documentframe.h"
#include "document/mdichild.h"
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

bool Redoable(const CommandState& s) { return s.Window && s.CanRedo; }
bool TreeShown(const CommandState& s) { return s.TreeShown; }
bool ToolBarShown(const CommandState& s) { return s.ToolBarShown; }
bool StatusBarShown(const CommandState& s) { return s.StatusBarShown; }

}  // namespace

const std::vector<CommandRow>& CommandRows() { return TMDIChild::CommandTableRows(); }

const std::vector<CommandRow>& TMDIChild::CommandTableRows() {
    using W = TMDIChild;
    using F = DocumentFrame;
    static const std::vector<CommandRow> rows = {
        // File
        {.Name = "New", .Caption = "新規(&N)...", .Items = "New1 N1", .Keys = "Ctrl+N", .Button = "New", .Hint = "新規作成",
         .Enabled = Always, .RunInFrame = [](F& f, int) { f.NewChild(); }},
        {.Name = "Open", .Caption = "開く(&O)...", .Items = "Open1 O1", .Keys = "Ctrl+O", .Button = "Open", .Hint = "開く",
         .Enabled = Always, .RunInFrame = [](F& f, int) { f.OpenChild(); }},
        {.Name = "Close", .Caption = "閉じる(&C)", .Items = "Close1 C1", .Enabled = InWindow,
         .RunInWindow = [](W& w, int) { w.Close1Click(); }},
        {.Name = "Save", .Caption = "上書き保存(&S)", .Items = "Save1 S1save", .Keys = "Ctrl+S", .Button = "Save", .Hint = "保存",
         .Enabled = InWindow, .RunInWindow = [](W& w, int) { w.Save(); }},
        {.Name = "SaveAs", .Caption = "名前を付けて保存(&A)...", .Items = "SaveAs1 A1", .Enabled = InWindow,
         .RunInWindow = [](W& w, int) { w.SaveAs(); }},
        // Written by the output folder; the frame binds it.
        {.Name = "Html", .Caption = "HTML 形式で保存(&H)...", .Items = "HTMLH1 H1", .Enabled = InWindow, .FrameBinds = true},
        // The frame runs the settings dialogs, with or without a document window.
        {.Name = "UserInfo", .Caption = "ユーザー情報設定(&I)...", .Items = "I1", .Enabled = DataModuleReady, .FrameBinds = true},
        // The report commands of the output folder; the frame binds them.
        {.Name = "Preview", .Caption = "印刷プレビュー(&V)...", .Items = "KV2 V1preview", .Button = "Preview", .Hint = "ﾌﾟﾚﾋﾞｭｰ",
         .Enabled = InWindow, .FrameBinds = true},
        {.Name = "Print", .Caption = "印刷(&P)...", .Items = "KP1 P1", .Button = "Print", .Hint = "印刷", .Enabled = InWindow,
         .FrameBinds = true},
        {.Name = "Exit", .Caption = "終了(&X)", .Items = "Exit1 X1", .Enabled = Always, .RunInFrame = [](F& f, int) { f.CloseFrame(); }},
        {.Name = "OrderDb", .Caption = "受注DB登録", .Button = "Db", .Hint = "受注DB登録", .Visible = false},

        // Edit
        {.Name = "Undo", .Caption = "元に戻す(&U)", .Items = "Undo1 Undo2 Undo3 Undo4", .Keys = "Ctrl+Z", .Enabled = InWindow,
         .RunInFrame = [](F& f, int) { ReplayJournal(f, false); }, .CommitsEditor = true},
        {.Name = "Redo", .Caption = "やり直し(&R)", .Items = "Redo1 Redo2 Redo3 Redo4", .Keys = "Ctrl+Y;Ctrl+Shift+Z",
         .Enabled = Redoable, .RunInFrame = [](F& f, int) { ReplayJournal(f, true); }, .CommitsEditor = true},
        // The grid takes Ctrl+Insert, Shift+Insert and Shift+Delete as well (ClipboardKey).
        {.Name = "Cut", .Caption = "切り取り(&T)", .Items = "Cut1 Cut2 Cut3 Cut4", .Keys = "Ctrl+X", .Button = "Cut",
         .Hint = "切り取り", .Enabled = OnGridOrEditor, .RunInWindow = [](W& w, int) { w.KT1Click(); }},
        {.Name = "Copy", .Caption = "コピー(&C)", .Items = "Copy1 Copy2 Copy3 Copy4", .Keys = "Ctrl+C", .Button = "ClipCopy",
         .Hint = "ｺﾋﾟｰ", .Enabled = OnGridOrEditor, .RunInWindow = [](W& w, int) { w.KC1Click(); }},
        {.Name = "Paste", .Caption = "貼り付け(&P)", .Items = "Paste1 Paste2 Paste3 Paste4", .Keys = "Ctrl+V", .Button = "Paste",
         .Hint = "貼り付け", .Enabled = OnGridOrEditor, .RunInWindow = [](W& w, int) { w.KP2Click(); }},
        // The tool button opens the row kinds; each kind runs the command with its number.
        {.Name = "RowInsert", .Caption = "行挿入", .Button = "RowInsert", .Hint = "行追加", .Enabled = InWindow,
         .RunInWindow = [](W& w, int tag) { w.InsertMenuClick(tag); }},
        {.Name = "RowDelete", .Caption = "行削除", .Items = "RowDel1 RowDel2", .Button = "RowDelete", .Hint = "行削除", .Enabled = InWindow,
         .RunInWindow = [](W& w, int) { w.DataDelete(); }},
        {.Name = "SheetCreate", .Caption = "シート作成(&N)", .Button = "btnSheet", .Hint = "ｼｰﾄ作成",
         .Enabled = InWindow, .RunInWindow = [](W& w, int tag) { w.SheetCreate(tag); }},
        {.Name = "SheetChange", .Caption = "シート変更", .Enabled = InWindow,
         .RunInWindow = [](W& w, int tag) { w.FotterCreateClick(tag); }},
        {.Name = "SheetDelete", .Caption = "下位シート削除", .Items = "K2", .Enabled = InWindow,
         .RunInWindow = [](W& w, int) { w.K2Click(); }},
        // The tree's "シートの削除" has no command of its own: offered, and does nothing.
        {.Name = "TreeSheetDelete", .Caption = "シートの削除", .Items = "SheetDel3", .Enabled = InWindow,
         .RunInWindow = [](W&, int) {}},
        // Shown by the frame, which holds the window.
        {.Name = "TableReference", .Caption = "テーブル参照", .Items = "K10 K10b", .Keys = "F8", .Button = "RefBtn", .Hint = "ﾃｰﾌﾞﾙ参照",
         .Enabled = ReferenceInWindow, .FrameBinds = true},

        // View
        {.Name = "ToolBar", .Caption = "ツール バー(&T)", .Items = "T1", .Enabled = Always, .Checked = ToolBarShown,
         .RunInFrame = [](F& f, int) { f.SetToolBarVisible(!f.ToolBarVisible()); }},
        {.Name = "StatusBar", .Caption = "ステータス バー(&S)", .Items = "S1", .Enabled = Always, .Checked = StatusBarShown,
         .RunInFrame = [](F& f, int) { f.SetStatusBarVisible(!f.StatusBarVisible()); }},
        {.Name = "Tree", .Caption = "ツリー(&V)", .Items = "V1", .Button = "btnView", .Hint = "ﾂﾘｰ表示", .Enabled = InWindow,
         .Checked = TreeShown, .RunInWindow = [](W& w, int) { w.TreeClick(); }},
        {.Name = "Font", .Caption = "フォント(&F)...", .Items = "Font1", .Enabled = InWindow,
         .RunInWindow = [](W& w, int) { w.FontClick(); }},

        // Search and sheet moves
        // The search and replace dialogs belong to the frame; it binds these.
        {.Name = "Search", .Caption = "検索(&F)...", .Items = "Search1", .Keys = "Ctrl+F", .Button = "Find", .Hint = "検索",
         .Enabled = InWindow, .FrameBinds = true},
        {.Name = "Replace", .Caption = "置換(&R)...", .Items = "Replace1", .Keys = "Ctrl+R", .Enabled = InWindow, .FrameBinds = true},
        {.Name = "FindNext", .Caption = "次を検索(&S)", .Items = "Next1", .Keys = "F3", .Enabled = InWindow, .FrameBinds = true},
        {.Name = "FindPrevious", .Caption = "前を検索(&P)", .Items = "N17", .Keys = "Shift+F3", .Enabled = InWindow, .FrameBinds = true},
        {.Name = "UpperSheet", .Caption = "上位シートに移動", .Items = "KUP KU1", .Button = "Parent", .Hint = "上位ｼｰﾄに移動",
         .Enabled = BelowAnotherSheet, .RunInWindow = [](W& w, int) { w.KUPClick(); }},
        {.Name = "LowerSheet", .Caption = "下位シートに移動", .Items = "KDOWN KD1", .Button = "btnChild", .Hint = "下位ｼｰﾄに移動",
         .Enabled = OnARow, .RunInWindow = [](W& w, int) { w.KDOWNClick(); }},

        // Format
        // The focus decides what they reach: the grid's block or the field a
        // field editor is on. With an open cell editor, the tree or no field
        // they are enabled and do nothing.
        {.Name = "DecimalsUp", .Caption = "小数点表示桁を上げる(&I)", .Items = "K3", .Button = "btnDecup", .Hint = "小数点表示桁上げ",
         .Enabled = InWindow, .RunInWindow = [](W& w, int) { w.K3Click(); }},
        {.Name = "DecimalsDown", .Caption = "小数点表示桁を下げる(&D)", .Items = "KD2", .Button = "btnDecdown",
         .Hint = "小数点表示桁下げ", .Enabled = InWindow, .RunInWindow = [](W& w, int) { w.KD2Click(); }},
        {.Name = "AlignLeft", .Caption = "左詰め", .Items = "K15", .Button = "btnLeft", .Hint = "左詰め", .Enabled = InWindow,
         .RunInWindow = [](W& w, int) { w.AlignChange("0"); }},
        {.Name = "AlignCenter", .Caption = "中央配置", .Items = "K16", .Button = "btnCenter", .Hint = "中央", .Enabled = InWindow,
         .RunInWindow = [](W& w, int) { w.AlignChange("2"); }},
        {.Name = "AlignRight", .Caption = "右詰め", .Items = "K17", .Button = "btnRight", .Hint = "右詰め", .Enabled = InWindow,
         .RunInWindow = [](W& w, int) { w.AlignChange("1"); }},
        {.Name = "Rounding", .Caption = "まるめ計算(&R)...", .Items = "K5", .Button = "BtnAppend", .Hint = "まるめ計算",
         .Enabled = InWindow, .RunInWindow = [](W& w, int) { w.K5Click(); }},
        {.Name = "Formula", .Caption = "計算式(&C)...", .Items = "N19", .Button = "btnProp", .Hint = "計算式",
         .Enabled = InWindow, .RunInWindow = [](W& w, int) { w.N19Click(); }},
        {.Name = "RowTemplate", .Caption = "行ﾃﾝﾌﾟﾚｰﾄ", .Button = "Tmp", .Hint = "行ﾃﾝﾌﾟﾚｰﾄ", .Checked = Never,
         .Visible = false},

        // Grid column header. Enabled in any focus; they reach the grid's
        // selection only and do nothing elsewhere.
        {.Name = "ColumnReplace", .Caption = "選択列の置換(&R)...", .Items = "Replace2", .Enabled = InWindow,
         .RunInWindow = [](W& w, int) { w.Replace2Click(); }},
        {.Name = "ColumnWidth", .Caption = "列幅(&C)...", .Items = "KC2", .Enabled = InWindow,
         .RunInWindow = [](W& w, int) { w.KC2Click(); }},
        {.Name = "HideColumn", .Caption = "表示しない(&H)", .Items = "Show1", .Enabled = InWindow,
         .RunInWindow = [](W& w, int) { w.Show1Click(); }},
        {.Name = "ShowColumns", .Caption = "再表示(&U)", .Items = "Unhide1", .Visible = false},

        // The frame's group, tools, window and help menus
        // The frame closes the documents, runs the dialog and reloads its reference window.
        {.Name = "ReferenceGroups", .Caption = "テーブル参照(&T)...", .Items = "G1", .Enabled = ReferenceReady, .FrameBinds = true},
        // Column sets and the data source close the documents first and reload after.
        {.Name = "ColumnSets", .Caption = "表示列(&C)...", .Items = "G2", .Enabled = DataModuleReady, .FrameBinds = true},
        {.Name = "Options", .Caption = "オプション(&O)...", .Items = "TO1", .Enabled = DataModuleReady, .FrameBinds = true},
        {.Name = "DataSource", .Caption = "データソースの設定(&S)", .Items = "TS1", .Enabled = DataModuleReady, .FrameBinds = true},
        {.Name = "Tile", .Caption = "並べて表示(&T)", .Items = "W1", .Enabled = Always,
         .RunInFrame = [](F& f, int) { f.TileWindows(); }},
        {.Name = "Cascade", .Caption = "重ねて表示(&C)", .Items = "W2", .Enabled = Always,
         .RunInFrame = [](F& f, int) { f.CascadeWindows(); }},
        {.Name = "HelpContents", .Caption = "目次(&C)", .Items = "HC1", .Enabled = Always,
         .RunInFrame = [](F& f, int) { f.ShowHelp(); }},
        {.Name = "HelpOptions", .Caption = "オプション(&O)...", .Items = "HO1", .Visible = false},
        {.Name = "HelpSearch", .Caption = "キーワードで検索(&S)...", .Items = "HS1", .Visible = false},
        // Its caption comes from the branding.
        {.Name = "HomePage", .Caption = "", .Items = "HP1", .Enabled = Always, .RunInFrame = [](F& f, int) { f.ShowHomePage(); }},
        {.Name = "About", .Caption = "バージョン情報(&A)...", .Items = "HA1", .Enabled = Always,
         .RunInFrame = [](F& f, int) { f.ShowAbout(); }},
    };
    return rows;
}

}  // namespace tavix
