// The window's menus: the main menu merged into the frame, the row, column
// and tree context menus and the template items. Every item that is a command
// is that command's one action from the command table.
#include <QAction>
#include <QMdiSubWindow>
#include <QMenu>

#include "definitions/loader.h"
#include "document/commands/commandtable.h"
#include "document/mdichild.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"

namespace tavix {

QAction* TMDIChild::Command(CommandId id) const { return frame_.Commands().Action(id); }

QMenu* TMDIChild::AddSubMenu(QMenu* menu, const QString& name, const QString& caption) {
    QMenu* sub = menu->addMenu(caption);
    sub->setObjectName(name);
    sub->menuAction()->setObjectName(name);
    subMenus_.insert(name, sub);
    return sub;
}

void TMDIChild::BuildMenus() {
    using Id = CommandId;
    // No command: a separator.
    auto add = [this](QMenu* menu, const std::vector<std::optional<CommandId>>& ids) {
        for (const std::optional<CommandId>& id : ids) {
            if (!id) menu->addSeparator();
            else menu->addAction(Command(*id));
        }
    };

    QMenu* file = new QMenu(QStringLiteral("ファイル(&F)"), this);
    file->setObjectName("File1");
    add(file, FileMenuCommands(false));

    QMenu* edit = new QMenu(QStringLiteral("編集(&E)"), this);
    edit->setObjectName("Edit1");
    add(edit, {Id::Undo, Id::Redo, {}, Id::Cut, Id::Copy, Id::Paste, {}});
    AddSubMenu(edit, "RowIns1", QStringLiteral("行挿入"));
    add(edit, {Id::RowDelete});
    AddSubMenu(edit, "NShare", QStringLiteral("共有"));
    edit->addSeparator();
    AddSubMenu(edit, "KN2", QStringLiteral("シート作成(&N)"));
    AddSubMenu(edit, "N15", QStringLiteral("シート変更"));
    add(edit, {{}, Id::TableReference});

    QMenu* view = new QMenu(QStringLiteral("表示(&V)"), this);
    view->setObjectName("KV1");
    add(view, {Id::ToolBar, Id::StatusBar, Id::Tree, {}, Id::Font});

    QMenu* find = new QMenu(QStringLiteral("検索(&S)"), this);
    find->setObjectName("Find1");
    add(find, {Id::Search, Id::Replace, Id::FindNext, Id::FindPrevious, {}, Id::UpperSheet, Id::LowerSheet});

    QMenu* format = new QMenu(QStringLiteral("書式(&O)"), this);
    format->setObjectName("Format1");
    add(format, {Id::DecimalsUp, Id::DecimalsDown, {}, Id::AlignLeft, Id::AlignCenter, Id::AlignRight, {},
                 Id::Rounding, Id::Formula});

    mainMenu_ = {file, edit, view, find, format};

    // Grid rows
    ui_.PopupMenu1 = new QMenu(this);
    ui_.PopupMenu1->setObjectName("PopupMenu1");
    add(ui_.PopupMenu1, {Id::Undo, Id::Redo, {}, Id::Cut, Id::Copy, Id::Paste, {}});
    AddSubMenu(ui_.PopupMenu1, "RowIns2", QStringLiteral("行挿入"));
    add(ui_.PopupMenu1, {Id::RowDelete});
    AddSubMenu(ui_.PopupMenu1, "NShare2", QStringLiteral("共有"));
    ui_.PopupMenu1->addSeparator();
    AddSubMenu(ui_.PopupMenu1, "KN3", QStringLiteral("シート作成(&N)"));
    AddSubMenu(ui_.PopupMenu1, "K1", QStringLiteral("シート変更"));
    add(ui_.PopupMenu1, {Id::SheetDelete, Id::UpperSheet, Id::LowerSheet, {}, Id::TableReference});

    // Grid column header
    ui_.PopupMenu2 = new QMenu(this);
    ui_.PopupMenu2->setObjectName("PopupMenu2");
    add(ui_.PopupMenu2, {Id::Undo, Id::Redo, {}, Id::Cut, Id::Copy, Id::Paste, {}, Id::ColumnReplace, Id::ColumnWidth,
                     Id::HideColumn, Id::ShowColumns});

    // Tree
    ui_.PopupMenu3 = new QMenu(this);
    ui_.PopupMenu3->setObjectName("PopupMenu3");
    add(ui_.PopupMenu3, {Id::Undo, Id::Redo, {}, Id::Cut, Id::Copy, Id::Paste, {}});
    AddSubMenu(ui_.PopupMenu3, "N16", QStringLiteral("シートの変更"));
    add(ui_.PopupMenu3, {Id::TreeSheetDelete});

    // The states the rules see may have moved since the last pass (another
    // window, the clipboard); a menu about to open shows them as they are now.
    for (QMenu* m : {file, edit, view, find, format, ui_.PopupMenu1, ui_.PopupMenu2, ui_.PopupMenu3})
        connect(m, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
    for (QMenu* popup : {ui_.PopupMenu1, ui_.PopupMenu2, ui_.PopupMenu3})
        connect(popup, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });
    // The edit menu's "共有" items must never name rows that are gone.
    connect(edit, &QMenu::aboutToShow, this, [this] { RebuildShareMenus(); });
}

void TMDIChild::AddTemplateItems() {
    // Each kind item runs its command through the table with the kind's number.
    auto add = [this](const char* parent, int tag, const std::string& title, CommandId command) {
        QAction* a = subMenus_.value(QString::fromLatin1(parent))->addAction(QString::fromStdString(title));
        a->setData(tag);
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, command, tag] { frame_.Commands().Run(command, tag); });
    };
    const auto& rowDefs = Defs().RowDefs;
    for (int i = 0; i < static_cast<int>(rowDefs.size()); ++i)
        for (const char* m : {"RowIns2", "RowIns1"}) add(m, i, rowDefs[i].Title, CommandId::RowInsert);
    const auto& sheetDefs = Defs().SheetDefs;
    for (int i = 0; i < static_cast<int>(sheetDefs.size()); ++i) {
        for (const char* m : {"KN2", "KN3"}) add(m, i, sheetDefs[i].Title, CommandId::SheetCreate);
        for (const char* m : {"K1", "N15", "N16"}) add(m, i, sheetDefs[i].Title, CommandId::SheetChange);
    }
}

QList<QAction*> TMDIChild::TemplateItems(const QString& parent) const {
    QMenu* m = subMenus_.value(parent);
    return m ? m->actions() : QList<QAction*>();
}

QList<QMenu*> TMDIChild::MergeMenus() const { return mainMenu_; }

}  // namespace tavix
