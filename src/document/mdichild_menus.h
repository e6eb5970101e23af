// The document window's menus: the main menu the frame merges, the row,
// column and tree popups, the kind items (one per row and sheet kind, shown
// where the selected sheet offers them) and the "共有" items naming the
// shared rows. Every item that is a command is the command table's one
// action for it; the menus are Qt children of the window.
#pragma once

#include <vector>

#include <QHash>
#include <QList>
#include <QString>

#include "document/commands/command.h"

class QAction;
class QMenu;
class QPoint;

namespace tavix {

class TMDIChild;

class WindowMenus {
public:
    explicit WindowMenus(TMDIChild& window) : w_(window) {}

    // The menus and popups from the shared actions, the kind menus empty.
    void Build();
    // A hidden item for every row and sheet kind of the definitions.
    void AddTemplateItems();
    // The kind items the selected sheet offers shown, the others hidden.
    void SetMenuItems();
    // Rebuilds the items under both "共有" items.
    void RebuildShareMenus();

    // The popups where the user asked for them; the row popup's "共有"
    // items are rebuilt first.
    void PopupRows(const QPoint& global);
    void PopupColumns(const QPoint& global);
    void PopupTree(const QPoint& global);

    // The shared action of a command.
    QAction* Command(CommandId id) const;
    QList<QMenu*> MainMenu() const { return mainMenu_; }
    QMenu* Rows() const { return rows_; }
    QMenu* Columns() const { return columns_; }
    QMenu* Tree() const { return tree_; }
    // A submenu by its item name ("RowIns1", "KN2", "NShare", ...) and its items.
    QMenu* SubMenu(const QString& name) const { return subMenus_.value(name); }
    QList<QAction*> TemplateItems(const QString& parent) const;

    // The row kinds the insert items offer for the selected sheet; the first
    // is the kind inserted rows take by default.
    std::vector<int> RowItems{0};

private:
    QMenu* AddSubMenu(QMenu* menu, const QString& name, const QString& caption);

    TMDIChild& w_;
    QList<QMenu*> mainMenu_;
    QHash<QString, QMenu*> subMenus_;
    QMenu* rows_ = nullptr;
    QMenu* columns_ = nullptr;
    QMenu* tree_ = nullptr;
};

}  // namespace tavix
