// A look inside a document window for tests and benchmarks: the widgets
// that show the document, the records and the window's state. Changes go
// through the commands (Trigger) or through real input on these widgets.
#pragma once

#include <memory>
#include <string_view>

#include <QMenu>
#include <QTimer>

#include "document/commands/commandtable.h"
#include "document/inputedit.h"
#include "document/mdichild.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "document/summaryform.h"

namespace tavix {

class DocumentInspection {
public:
    explicit DocumentInspection(TMDIChild& window) : w_(window) {}

    // Runs a command through the frame's table, as its menu item or button
    // would; the window must be the frame's active one.
    void Trigger(CommandId command, int tag = 0) const { w_.frame_.Commands().Run(command, tag); }
    // The shared action of a command.
    QAction* Command(CommandId command) const { return w_.menus_.Command(command); }

    SheetGrid* Grid() const { return w_.ui_.Grid; }
    TSheetTree* Tree() const { return w_.ui_.Outline1; }
    TInputEdit* CellEditor() const { return w_.ui_.edtInp; }
    TInputEdit* FormEditor() const { return w_.ui_.edtFInp; }
    TInputEdit* TitleEditor() const { return w_.ui_.edtTInp; }
    QTabBar* PageTabs() const { return w_.ui_.tabHead; }
    QTabBar* ViewTabs() const { return w_.ui_.TabSet1; }
    QStackedWidget* Pages() const { return w_.ui_.Notebook1; }
    QWidget* TreePanel() const { return w_.ui_.pnlTree; }
    QFrame* TitlePanel() const { return w_.ui_.pnlTitle; }
    QFrame* FootPanel() const { return w_.ui_.pnlFoot; }
    QWidget* SheetPanel() const { return w_.ui_.pnlSheet; }
    QWidget* FormPanel() const { return w_.ui_.Notebase; }
    QToolButton* CellListButton() const { return w_.ui_.btnRef; }
    QToolButton* FieldListButton() const { return w_.ui_.btnRef2; }
    QTimer* RepaintTimer() const { return w_.ui_.Timer2; }
    const std::vector<TFieldText*>& FormFields() const { return w_.ui_.FormTexts; }
    const std::vector<TFieldText*>& TitleFields() const { return w_.ui_.TitleTexts; }
    // The row, column and tree popup menus (1, 2, 3).
    QMenu* Popup(int which) const {
        return which == 1 ? w_.menus_.Rows() : which == 2 ? w_.menus_.Columns() : w_.menus_.Tree();
    }
    // A submenu's item by its name ("RowIns1", "KN3").
    QAction* MenuItem(const QString& item) const {
        QMenu* sub = SubMenu(item);
        return sub ? sub->menuAction() : nullptr;
    }
    bool Save() const { return w_.commands_.Save(); }
    bool SaveAs() const { return w_.commands_.SaveAs(); }
    // A submenu of the window's menus by its item name ("RowIns1", "KN2", "NShare", ...).
    QMenu* SubMenu(const QString& name) const { return w_.menus_.SubMenu(name); }
    QList<QAction*> TemplateItems(const QString& parent) const { return w_.menus_.TemplateItems(parent); }

    // The document shown, apart from its widgets.
    const OpenDocument& Opened() const { return w_.doc_; }
    const Document& Doc() const { return w_.doc_.Records; }
    // What the window's commands change the records through: tests that set
    // records up do it with the engine's operations on it.
    EditContext Edit() const { return w_.commands_.Edit(); }
    bool Modified() const { return w_.doc_.Modified; }
    // Tests start from a saved or an unsaved state without typing.
    void SetModified(bool on) const { w_.doc_.Modified = on; }
    QString SavePath() const { return w_.doc_.SavePath; }
    void SetSavePath(const QString& path) const { w_.doc_.SavePath = path; }
    QString DocName() const { return w_.doc_.DocName; }
    int DocKind() const { return w_.doc_.DocKind; }
    bool IsNew() const { return w_.doc_.IsNew; }
    int ViewIndex() const { return w_.nav_.ViewIndex; }
    const std::vector<int>& TabViews() const { return w_.nav_.TabViews; }
    const std::vector<int>& RowItems() const { return w_.menus_.RowItems; }

    TData* SelectedSheet() const { return w_.SelectedSheet(); }
    TData* SummarySheet() const { return w_.SummarySheet(); }
    GridRowRef GetData(int row) const { return w_.GetData(row); }
    TData* GetData2() const { return w_.GetData2(); }
    bool EditorOpen() const { return w_.EditorOpen(); }
    // Applies an operation's result through the window's one refresh path.
    void Apply(const EditResult& result) const { w_.ApplyResult(result); }
    // The mouse selection: its state, block and auto-scroll timer.
    int MouseState() const { return w_.mouse_.State; }
    QRect SelRect() const { return w_.mouse_.Selection; }
    QTimer* ScrollTimer() const { return w_.mouse_.ScrollTimer; }
    // The x where the row-number column ends: a press there grabs the rows.
    int RowNumberEdge() const { return w_.mouse_.RowNumberEdge(); }
    // Shows the records' values in the forms again, after a test changed them directly.
    void RecalcForm() const { w_.values_.RecalcForm(); }
    void PaintStatusPanel(QPainter& painter, int panel, const QRect& rect) const {
        w_.values_.StatusBarDrawPanel(painter, panel, rect);
    }

private:
    TMDIChild& w_;
};

inline DocumentInspection Inspect(TMDIChild* w) { return DocumentInspection(*w); }
inline DocumentInspection Inspect(const std::unique_ptr<TMDIChild>& w) { return DocumentInspection(*w); }

}  // namespace tavix
