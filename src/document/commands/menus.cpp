// The window's menus: the main menu merged into the frame, the row, column
// and tree context menus and the template items. Every item that is a command
// is that command's one action from the command table.
#include <QAction>
#include <QFontDialog>
#include <QMdiSubWindow>
#include <QMenu>

#include "definitions/loader.h"
#include "document/commands/commandtable.h"
#include "document/mdichild.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"

namespace tavix {

namespace {

// One handler serves all windows. It is empty until set, and FontClick then shows Qt's own dialog.
TMDIChild::FontDialogHandler& FontHandler() {
    static TMDIChild::FontDialogHandler h;
    return h;
}

}  // namespace

// Hands back the handler it replaces, so a caller can restore it later. Passing an empty one
// brings the standard font dialog back.
TMDIChild::FontDialogHandler TMDIChild::SetFontDialogHandler(FontDialogHandler handler) {
    FontDialogHandler old = std::move(FontHandler());
    FontHandler() = std::move(handler);
    return old;
}

QAction* TMDIChild::Command(const char* name) const { return frame_.Commands().Action(name); }

// The name goes on the menu and on its action, so either can be found by it. It is also the key in
// subMenus_, through which AddTemplateItems and RebuildShareMenus reach the menu, so each name may
// be used only once per window.
QMenu* TMDIChild::AddSubMenu(QMenu* menu, const QString& name, const QString& caption) {
    QMenu* sub = menu->addMenu(caption);
    sub->setObjectName(name);
    sub->menuAction()->setObjectName(name);
    subMenus_.insert(name, sub);
    return sub;
}

void TMDIChild::BuildMenus() {
    // An empty string stands for a separator. Each other string must name a row of the command
    // table, since Command gives null for an unknown name.
    auto add = [this](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* n : names) {
            if (!*n) menu->addSeparator();
            else menu->addAction(Command(n));
        }
    };

    QMenu* file = new QMenu(QStringLiteral("ファイル(&F)"), this);
    file->setObjectName("File1");
    add(file, {"New", "Open", "Close", "Save", "SaveAs", "Html", "", "Preview", "Print", "", "Exit"});

    QMenu* edit = new QMenu(QStringLiteral("編集(&E)"), this);
    edit->setObjectName("Edit1");
    add(edit, {"Undo", "Redo", "", "Cut", "Copy", "Paste", ""});
    // The submenu is still empty here. AddTemplateItems fills the row and sheet ones, while
    // RebuildShareMenus fills the "共有" ones anew each time they are needed.
    AddSubMenu(edit, "RowIns1", QStringLiteral("行挿入"));
    add(edit, {"RowDelete"});
    AddSubMenu(edit, "NShare", QStringLiteral("共有"));
    edit->addSeparator();
    AddSubMenu(edit, "KN2", QStringLiteral("シート作成(&N)"));
    AddSubMenu(edit, "N15", QStringLiteral("シート変更"));
    add(edit, {"", "TableReference"});

    QMenu* view = new QMenu(QStringLiteral("表示(&V)"), this);
    view->setObjectName("KV1");
    add(view, {"ToolBar", "StatusBar", "Tree", "", "Font"});

    QMenu* find = new QMenu(QStringLiteral("検索(&S)"), this);
    find->setObjectName("Find1");
    add(find, {"Search", "Replace", "FindNext", "FindPrevious", "", "UpperSheet", "LowerSheet"});

    QMenu* format = new QMenu(QStringLiteral("書式(&O)"), this);
    format->setObjectName("Format1");
    add(format, {"DecimalsUp", "DecimalsDown", "", "AlignLeft", "AlignCenter", "AlignRight", "", "Rounding",
                 "Formula"});

    // The popup menus stay out of this list, because MergeMenus hands it out as the main menu.
    mainMenu_ = {file, edit, view, find, format};

    // Grid rows
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    add(PopupMenu1, {"Undo", "Redo", "", "Cut", "Copy", "Paste", ""});
    AddSubMenu(PopupMenu1, "RowIns2", QStringLiteral("行挿入"));
    add(PopupMenu1, {"RowDelete"});
    AddSubMenu(PopupMenu1, "NShare2", QStringLiteral("共有"));
    PopupMenu1->addSeparator();
    AddSubMenu(PopupMenu1, "KN3", QStringLiteral("シート作成(&N)"));
    AddSubMenu(PopupMenu1, "K1", QStringLiteral("シート変更"));
    add(PopupMenu1, {"SheetDelete", "UpperSheet", "LowerSheet", "", "TableReference"});

    // Grid column header
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    add(PopupMenu2, {"Undo", "Redo", "", "Cut", "Copy", "Paste", "", "ColumnReplace", "ColumnWidth", "HideColumn",
                     "ShowColumns"});

    // Tree
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName("PopupMenu3");
    add(PopupMenu3, {"Undo", "Redo", "", "Cut", "Copy", "Paste", ""});
    AddSubMenu(PopupMenu3, "N16", QStringLiteral("シートの変更"));
    add(PopupMenu3, {"TreeSheetDelete"});

    // The states the rules see may have moved since the last pass (another
    // window, the clipboard); a menu about to open shows them as they are now.
    for (QMenu* m : {file, edit, view, find, format, PopupMenu1, PopupMenu2, PopupMenu3})
        connect(m, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
    // This is connected after UpdateCommands and so runs after it. Opening one of the three popups
    // rebuilds both "共有" submenus, though the column and tree popups hold none.
    for (QMenu* popup : {PopupMenu1, PopupMenu2, PopupMenu3})
        connect(popup, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });
    // The edit menu's "共有" items must never name rows that are gone.
    connect(edit, &QMenu::aboutToShow, this, [this] { RebuildShareMenus(); });
}

// Needs the submenus BuildMenus registers, so it must run after it. The tag is the template's
// index in the definitions and reaches the command when the item is chosen.
void TMDIChild::AddTemplateItems() {
    auto add = [this](const char* parent, int tag, const std::string& title, const char* command) {
        QAction* a = subMenus_.value(QString::fromLatin1(parent))->addAction(QString::fromStdString(title));
        a->setData(tag);
        // Items start hidden and take no room in the menu until they are made visible.
        a->setVisible(false);
        // The row is dereferenced when the item is triggered, so the command passed in must exist
        // in CommandRows().
        const CommandRow* row = FindCommand(command);
        // The item calls the window's RunCommand directly and not CommandTable::Run, which would
        // refresh the states itself. That is why UpdateCommands follows here.
        connect(a, &QAction::triggered, this, [this, row, tag] {
            RunCommand(*row, tag);
            UpdateCommands();
        });
    };
    const auto& rowDefs = Defs().RowDefs;
    // The same template goes into the main menu and the row popup. The third row definition, for
    // example, gives an item with tag 2 in both RowIns1 and RowIns2.
    for (int i = 0; i < static_cast<int>(rowDefs.size()); ++i)
        for (const char* m : {"RowIns2", "RowIns1"}) add(m, i, rowDefs[i].Title, "RowInsert");
    const auto& sheetDefs = Defs().SheetDefs;
    // A sheet definition serves two commands: two submenus create a sheet from it and three change
    // an existing sheet to it, all with the same tag.
    for (int i = 0; i < static_cast<int>(sheetDefs.size()); ++i) {
        for (const char* m : {"KN2", "KN3"}) add(m, i, sheetDefs[i].Title, "SheetCreate");
        for (const char* m : {"K1", "N15", "N16"}) add(m, i, sheetDefs[i].Title, "SheetChange");
    }
}

// An unknown name gives an empty list. The result holds whatever the submenu contains now, so for
// the "共有" menus it is outdated after the next rebuild.
QList<QAction*> TMDIChild::TemplateItems(const QString& parent) const {
    QMenu* m = subMenus_.value(parent);
    return m ? m->actions() : QList<QAction*>();
}

QList<QMenu*> TMDIChild::MergeMenus() const { return mainMenu_; }

// Reached from the command table for the active window and from the template items. A row without
// a window function does nothing.
void TMDIChild::RunCommand(const CommandRow& row, int tag) {
    if (row.RunInWindow) row.RunInWindow(*this, tag);
}

// Inside an MDI area the subwindow around this widget is what gets closed; without one the widget
// closes itself.
void TMDIChild::Close1Click() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
}

void TMDIChild::FontClick() {
    // Stays empty when the dialog is cancelled or the handler returns nothing, and then both fonts
    // are left alone.
    std::optional<QFont> chosen;
    if (FontHandler()) {
        chosen = FontHandler()(Grid->font());
    } else {
        bool ok = false;
        QFont f = QFontDialog::getFont(&ok, Grid->font(), this);
        if (ok) chosen = f;
    }
    if (!chosen) return;
    // The grid and the tree are set together so that they keep one font; the dialog starts from
    // the grid's.
    Grid->setFont(*chosen);
    Outline1->setFont(*chosen);
}

}  // namespace tavix
