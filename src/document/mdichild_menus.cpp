// The window's menus: the main menu merged into the frame, the row, column
// and tree context menus, the kind items and the "共有" items.
#include "document/mdichild_menus.h"

#include <QAction>
#include <QMenu>

#include "definitions/enginetext.h"
#include "definitions/loader.h"
#include "document/commands/commandtable.h"
#include "document/mdichild.h"
#include "document/sheettree.h"
#include "engine/rowops.h"
#include "engine/sheetops.h"

namespace tavix {

// The action belongs to the frame's command table, so the same action object appears in each menu
// that lists the command and its state shows in all of them.
QAction* WindowMenus::Command(CommandId id) const { return w_.frame_.Commands().Action(id); }

// The name is also the key in subMenus_, by which the other methods find the menu again, so it
// must be unique: a second insert under the same name would replace the first.
QMenu* WindowMenus::AddSubMenu(QMenu* menu, const QString& name, const QString& caption) {
    QMenu* sub = menu->addMenu(caption);
    sub->setObjectName(name);
    sub->menuAction()->setObjectName(name);
    subMenus_.insert(name, sub);
    return sub;
}

// Has to run before AddTemplateItems, which looks up the submenus made here without checking for
// null. The menus are children of the window and are deleted with it.
void WindowMenus::Build() {
    using Id = CommandId;
    TMDIChild* w = &w_;
    // No command: a separator.
    auto add = [this](QMenu* menu, const std::vector<std::optional<CommandId>>& ids) {
        for (const std::optional<CommandId>& id : ids) {
            if (!id) menu->addSeparator();
            else menu->addAction(Command(*id));
        }
    };

    QMenu* file = new QMenu(QStringLiteral("ファイル(&F)"), w);
    file->setObjectName("File1");
    add(file, FileMenuCommands(false));

    QMenu* edit = new QMenu(QStringLiteral("編集(&E)"), w);
    edit->setObjectName("Edit1");
    // Entries appear in the order they are added, so the list is split wherever a submenu has to
    // come between two commands.
    add(edit, {Id::Undo, Id::Redo, {}, Id::Cut, Id::Copy, Id::Paste, {}});
    AddSubMenu(edit, "RowIns1", QStringLiteral("行挿入"));
    add(edit, {Id::RowDelete});
    AddSubMenu(edit, "NShare", QStringLiteral("共有"));
    edit->addSeparator();
    AddSubMenu(edit, "KN2", QStringLiteral("シート作成(&N)"));
    AddSubMenu(edit, "N15", QStringLiteral("シート変更"));
    add(edit, {{}, Id::TableReference});

    QMenu* view = new QMenu(QStringLiteral("表示(&V)"), w);
    view->setObjectName("KV1");
    add(view, {Id::ToolBar, Id::StatusBar, Id::Tree, {}, Id::Font});

    QMenu* find = new QMenu(QStringLiteral("検索(&S)"), w);
    find->setObjectName("Find1");
    add(find, {Id::Search, Id::Replace, Id::FindNext, Id::FindPrevious, {}, Id::UpperSheet, Id::LowerSheet});

    QMenu* format = new QMenu(QStringLiteral("書式(&O)"), w);
    format->setObjectName("Format1");
    add(format, {Id::DecimalsUp, Id::DecimalsDown, {}, Id::AlignLeft, Id::AlignCenter, Id::AlignRight, {},
                 Id::Rounding, Id::Formula});

    // Only the main menu's parts are collected here; the three context menus stay in their own
    // members and are opened by the Popup methods.
    mainMenu_ = {file, edit, view, find, format};

    // Grid rows
    rows_ = new QMenu(w);
    rows_->setObjectName("PopupMenu1");
    // The commands are shared with the edit menu, but the submenus are separate objects with their
    // own names, so both copies must be filled and updated together.
    add(rows_, {Id::Undo, Id::Redo, {}, Id::Cut, Id::Copy, Id::Paste, {}});
    AddSubMenu(rows_, "RowIns2", QStringLiteral("行挿入"));
    add(rows_, {Id::RowDelete});
    AddSubMenu(rows_, "NShare2", QStringLiteral("共有"));
    rows_->addSeparator();
    AddSubMenu(rows_, "KN3", QStringLiteral("シート作成(&N)"));
    AddSubMenu(rows_, "K1", QStringLiteral("シート変更"));
    add(rows_, {Id::SheetDelete, Id::UpperSheet, Id::LowerSheet, {}, Id::TableReference});

    // Grid column header
    columns_ = new QMenu(w);
    columns_->setObjectName("PopupMenu2");
    add(columns_, {Id::Undo, Id::Redo, {}, Id::Cut, Id::Copy, Id::Paste, {}, Id::ColumnReplace, Id::ColumnWidth,
                   Id::HideColumn, Id::ShowColumns});

    // Tree
    tree_ = new QMenu(w);
    tree_->setObjectName("PopupMenu3");
    add(tree_, {Id::Undo, Id::Redo, {}, Id::Cut, Id::Copy, Id::Paste, {}});
    AddSubMenu(tree_, "N16", QStringLiteral("シートの変更"));
    add(tree_, {Id::TreeSheetDelete});

    // The states the rules see may have moved since the last pass (another
    // window, the clipboard); a menu about to open shows them as they are now.
    for (QMenu* m : {file, edit, view, find, format, rows_, columns_, tree_})
        QObject::connect(m, &QMenu::aboutToShow, w, [w] { w->UpdateCommands(); });
    // Qt runs slots in the order they were connected, so the command states are refreshed before
    // the share items are rebuilt.
    for (QMenu* popup : {rows_, columns_, tree_})
        QObject::connect(popup, &QMenu::aboutToShow, w, [this] { RebuildShareMenus(); });
    // The edit menu's "共有" items must never name rows that are gone.
    QObject::connect(edit, &QMenu::aboutToShow, w, [this] { RebuildShareMenus(); });
}

// Call once, after Build, while the submenus are still empty. An item's position then equals its
// kind's index, which SetMenuItems depends on; a separator or a second call would break that
// match. The third row kind, for example, sits at position 2 and runs RowInsert with 2.
void WindowMenus::AddTemplateItems() {
    TMDIChild* w = &w_;
    // Each kind item runs its command through the table with the kind's number.
    auto add = [this, w](const char* parent, int tag, const std::string& title, CommandId command) {
        QAction* a = subMenus_.value(QString::fromLatin1(parent))->addAction(QString::fromStdString(title));
        a->setData(tag);
        // Items start hidden; SetMenuItems shows those that suit the selected sheet.
        a->setVisible(false);
        // The kind number and command are captured by value, since this call's locals are gone
        // when the item is chosen.
        QObject::connect(a, &QAction::triggered, w, [w, command, tag] { w->frame_.Commands().Run(command, tag); });
    };
    const Definitions& defs = w_.Defs();
    const auto& rowDefs = defs.RowDefs;
    for (int i = 0; i < static_cast<int>(rowDefs.size()); ++i)
        for (const char* m : {"RowIns2", "RowIns1"}) add(m, i, rowDefs[i].Title, CommandId::RowInsert);
    const auto& sheetDefs = defs.SheetDefs;
    for (int i = 0; i < static_cast<int>(sheetDefs.size()); ++i) {
        for (const char* m : {"KN2", "KN3"}) add(m, i, sheetDefs[i].Title, CommandId::SheetCreate);
        for (const char* m : {"K1", "N15", "N16"}) add(m, i, sheetDefs[i].Title, CommandId::SheetChange);
    }
}

// An unknown name gives an empty list, so callers can loop over the result without a check.
QList<QAction*> WindowMenus::TemplateItems(const QString& parent) const {
    QMenu* m = subMenus_.value(parent);
    return m ? m->actions() : QList<QAction*>();
}

// Shows the kinds that fit the selected sheet. Without a selected sheet it returns early and the
// items stay as they were.
void WindowMenus::SetMenuItems() {
    TSheetNode* node = w_.SelectedNode();
    TData* sheet = node ? node->Data() : nullptr;
    if (!sheet) return;
    // Hidden first in all the kind menus, because the show step below only ever adds to what is
    // visible.
    for (const char* m : {"RowIns1", "RowIns2", "KN2", "KN3", "K1", "N15", "N16"})
        for (QAction* a : TemplateItems(QString::fromLatin1(m))) a->setVisible(false);
    auto show = [this](std::initializer_list<const char*> menus, const std::vector<int>& kinds) {
        for (const char* m : menus) {
            const QList<QAction*> items = TemplateItems(QString::fromLatin1(m));
            // Kinds are positions in the menu: {0, 2} shows the first and third items. An index
            // past the end yields null and is skipped.
            for (int i : kinds)
                if (QAction* a = items.value(i)) a->setVisible(true);
        }
    };
    const Definitions& defs = w_.Defs();
    const std::vector<int> rows = OfferedRowTemplates(defs, sheet);
    show({"RowIns1", "RowIns2"}, rows);
    // Never left empty: when no kind is offered the menus show none, but RowItems still holds the
    // default row template.
    RowItems = rows.empty() ? std::vector<int>{w_.commands_.DefaultRowTemplate()} : rows;
    show({"KN2", "KN3", "N16"}, LowerSheetTemplates(defs, sheet));
    show({"K1", "N15"}, OwnSheetTemplates(defs, sheet));
}

// Refills both share menus from the records as they are now. The menu title is the caption of the
// tree's second top node, and without that node the menus are left alone.
void WindowMenus::RebuildShareMenus() {
    TSheetNode* second = w_.ui_.Outline1->TopNode(1);
    if (!second) return;
    TMDIChild* w = &w_;
    const std::vector<SharedRowItem> items = SharedRowItems(w_.doc_.Records, w_.Defs());
    for (const char* name : {"NShare", "NShare2"}) {
        QMenu* menu = subMenus_.value(QString::fromLatin1(name));
        if (!menu) continue;
        // The items were created by the menu and belong to it, so clearing deletes them together
        // with their connections.
        menu->clear();
        menu->menuAction()->setText(second->Caption());
        for (const SharedRowItem& item : items) {
            QAction* a = menu->addAction(ToQString(item.Caption));
            // The action keeps the row's number rather than a pointer to it, so it does not hold
            // on to a record that may be deleted before the item is chosen.
            const int seq = item.Row->Seq;
            a->setData(seq);
            QObject::connect(a, &QAction::triggered, w,
                             [w, seq] { w->frame_.Commands().Run(CommandId::ShareInsert, seq); });
        }
    }
}

// The share items are brought up to date before the menu is asked to open at the given screen
// position.
void WindowMenus::PopupRows(const QPoint& global) {
    RebuildShareMenus();
    rows_->popup(global);
}

void WindowMenus::PopupColumns(const QPoint& global) { columns_->popup(global); }

// Does nothing while there is no tree menu.
void WindowMenus::PopupTree(const QPoint& global) {
    if (tree_) tree_->popup(global);
}

}  // namespace tavix
