// The window of one open document: the summary form page, the sheet page
// with the sheet tree, the title panel, the grid and the view tabs, and the
// window's own menus. It owns every record of its document.
//
// Commands reach it through the command table (RunCommand), which runs them
// on its WindowCommands (mdichild_commands.h); what an engine operation changed comes back as an EditResult and is applied by ApplyResult,
// the window's one refresh path. Tests look inside through DocumentInspection.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QFont>
#include <QPointer>
#include <QRect>

#include "document/appcontext.h"
#include "document/commands/command.h"
#include "document/documentframe.h"
#include "document/documentwindow.h"
#include "document/mdichild_commands.h"
#include "document/mdichild_disk.h"
#include "document/mdichild_dragdrop.h"
#include "document/mdichild_edit.h"
#include "document/mdichild_fields.h"
#include "document/mdichild_menus.h"
#include "document/mdichild_mouse.h"
#include "document/mdichild_recovery.h"
#include "document/mdichild_reference.h"
#include "document/mdichild_report.h"
#include "document/mdichild_search.h"
#include "document/mdichild_tree.h"
#include "document/mdichild_values.h"
#include "document/mdichild_widgets.h"
#include "document/messagebox.h"
#include "document/opendocument.h"
#include "engine/docfile.h"
#include "engine/doclock.h"
#include "engine/editcontext.h"
#include "engine/gridrows.h"
#include "engine/record.h"

class QAction;
class QFrame;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolButton;
class QTreeWidgetItem;

namespace tavix {

class SheetGrid;
class TFieldText;
class TInputEdit;
class TSheetNode;
class TSheetTree;
class UndoStack;
struct TView;

// Fonts of the window: "ＭＳ ゴシック" height -13, and "ＭＳ Ｐゴシック" -12
// for the view tabs. The program maps both names to installed fonts.
QFont WindowFont();
QFont TabSetFont();
// |font height| in pixels, as the window's sizes use it.
int FontHeight(const QFont& font);

class TMDIChild : public DocumentWindow {
    Q_OBJECT
public:
    // Builds a window for the frame's current request. None when the
    // document cannot be obtained: the file is unreadable (the reader's
    // message has been shown) or a template parameter was abandoned.
    static TMDIChild* Create(DocumentFrame& frame, const AppContext& context, QWidget* parent = nullptr);
    ~TMDIChild() override;

    // DocumentWindow
    QString FileName() const override { return fileName_; }
    QList<QMenu*> MergeMenus() const override { return menus_.MainMenu(); }
    QWidget* DropDownReturnEditor() const override;
    void RunCommand(const CommandRow& row, int tag) override;
    void DescribeState(CommandState& state) const override;
    void FormActivate() override;
    bool HoldsDocument(const Document* doc) const override { return doc == &doc_.Records; }
    bool Closing() const override { return closed_; }
    const AppContext* Application() const override { return &ctx_; }
    void CloseCellEditor() override { GridEditorMode(false); }
    WindowParts Parts() override { return {&search_, &report_, &commands_}; }

    // What output and the frame's commands read of the document shown.
    const Document& Records() const { return doc_.Records; }
    const TView* ShownView() const { return nav_.CurrentView(); }
    const AppContext& Context() const { return ctx_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class DocumentInspection;
    friend class CellEditor;
    friend class DropDownButtons;
    friend class FieldEditors;
    friend class GridMouse;
    friend class SheetNavigation;
    friend class WindowMenus;
    friend class ShownValues;
    friend class WindowBuilder;
    friend class WindowCommands;
    friend class WindowDragDrop;
    friend class WindowReport;
    friend class WindowSearch;

    TMDIChild(DocumentFrame& frame, const AppContext& context, QWidget* parent);

    // Refresh.
    // Applies what an operation changed: the tree, the grid, the forms, the
    // status bar, the sheet shown, Modified, the focus, the message and the
    // command states. Nothing else refreshes after a result.
    void ApplyResult(const EditResult& result) override;
    void UpdateCommands();

    // What is where.
    // The record on a grid row and whether the row is in the band of total rows.
    GridRowRef GetData(int row) const;
    // The record behind the focused form editor, or none.
    TData* GetData2() const;
    FocusRole FocusRoleOf(const QWidget* widget) const;
    TSheetNode* SelectedNode() const;
    TData* SelectedSheet() const;
    TData* SummarySheet() const;
    const Definitions& Defs() const;
    const std::vector<TView>& Views() const;
    UndoStack& Journal() const;

    // In-place cell editing.
    void GridEditorMode(bool open);
    // What the cell editor or a field editor holds goes into the records, as
    // leaving it would; before the document is written or the window goes.
    void CommitEdits();
    // Open while it is placed inside the window.
    bool EditorOpen() const;

    // The sheet page up, the window to the front, the grid focused.
    void FocusGrid();

    bool WriteTo(const QString& path);

    DocumentFrame& frame_;
    AppContext ctx_;
    QString fileName_;
    bool placed_ = false;
    bool closed_ = false;
    int editCol_ = 1, editRow_ = 1;               // the cell the editor was opened on

    // The document shown.
    OpenDocument doc_;
    DocumentWidgets ui_;
    GridMouse mouse_{*this};  // the grid's mouse selection, row moves and auto-scroll
    WindowDragDrop dragDrop_{*this};  // drags from the grid and the tree, drops on both
    FieldEditors fields_{*this};  // the summary and title field editors' handling
    CellEditor editor_{*this};  // the cell editor's and the grid's keys
    DropDownButtons dropDowns_{*this};  // the editors' drop-down list buttons
    WindowCommands commands_{*this};  // what the command table's commands act through
    WindowSearch search_{*this};  // what the search and replace dialogs act through
    SheetNavigation nav_{*this};  // the sheet, view and page shown, and moving between them
    ShownValues values_{*this};  // the form fields and the status bar panels
    WindowMenus menus_{*this};  // the menus, popups, kind and "共有" items

    WindowDisk disk_;  // the lock held and SavePath's stamp (mdichild_disk.cpp)
    WindowRecovery recovery_{*this, ctx_, doc_, closed_};  // the autosave timer and the copy written
    WindowReport report_{*this};  // what the frame's preview and print commands read
};

}  // namespace tavix
