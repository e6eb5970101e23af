// The window's menus: the main menu merged into the frame, the row, column
// and tree context menus, the template items, and the frame's forwarded buttons.
#include <QAction>
#include <QFontDialog>
#include <QMdiSubWindow>
#include <QMenu>

#include "definitions/loader.h"
#include "document/mdichild.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"

namespace tavix {

namespace {

// Builds the window's main and context menus, and carries out the frame's buttons and the font
// choice. AddItem and AddSubMenu record what they create under its name in items_ and subMenus_.
// AddTemplateItems looks the submenus up by those names, so BuildMenus has to run before it and
// the names must agree. The main menus are collected in mainMenu_, which MergeMenus hands out,
// while the context menus stay with the window. The font handler is one static object shared by
// all the windows, and when it is empty FontClick opens Qt's own dialog.
TMDIChild::FontDialogHandler& FontHandler() {
    static TMDIChild::FontDialogHandler h;
    return h;
}

}  // namespace

// Returns the handler that was in force, so that a caller can put it back later. The change
// applies to every window, and passing an empty handler brings back the Qt dialog.
TMDIChild::FontDialogHandler TMDIChild::SetFontDialogHandler(FontDialogHandler handler) {
    FontDialogHandler old = std::move(FontHandler());
    FontHandler() = std::move(handler);
    return old;
}

// Creates an entry and records it by name. The name is the key for later lookup, so a command that
// appears in several menus needs a different one in each, as with Undo1 to Undo4.
QAction* TMDIChild::AddItem(QMenu* menu, const QString& name, const QString& caption, bool live,
                            const QKeySequence& key) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    // An empty sequence means no shortcut and leaves the action without one.
    if (!key.isEmpty()) a->setShortcut(key);
    // Commands that this window does not carry out yet stay disabled.
    a->setEnabled(live);
    items_.insert(name, a);
    return a;
}

QMenu* TMDIChild::AddSubMenu(QMenu* menu, const QString& name, const QString& caption) {
    QMenu* sub = menu->addMenu(caption);
    sub->setObjectName(name);
    // The menu and the action that opens it are separate objects and share the name. items_ keeps
    // the action, for its enabled state, and subMenus_ keeps the menu, for its contents.
    sub->menuAction()->setObjectName(name);
    // A submenu starts disabled, as it has no entries when it is created.
    sub->menuAction()->setEnabled(false);
    items_.insert(name, sub->menuAction());
    subMenus_.insert(name, sub);
    return sub;
}

// Entries created live are connected to their handlers here; the others start disabled and get no
// connection in this method. All the menus have the window as parent and are destroyed with it.
void TMDIChild::BuildMenus() {
    // File
    QMenu* file = new QMenu(QStringLiteral("ファイル(&F)"), this);
    file->setObjectName("File1");
    connect(AddItem(file, "New1", QStringLiteral("新規(&N)..."), true, QKeySequence(Qt::CTRL | Qt::Key_N)),
            &QAction::triggered, this, [this] { frame_.NewChild(); });
    connect(AddItem(file, "Open1", QStringLiteral("開く(&O)..."), true, QKeySequence(Qt::CTRL | Qt::Key_O)),
            &QAction::triggered, this, [this] { frame_.OpenChild(); });
    connect(AddItem(file, "Close1", QStringLiteral("閉じる(&C)"), true), &QAction::triggered, this, [this] {
        // Inside the frame the window is wrapped in a QMdiSubWindow. Closing the wrapper asks this
        // window to close too, and a refusal there keeps both open; closing only the inner widget
        // would leave the wrapper behind.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
        else close();
    });
    connect(AddItem(file, "Save1", QStringLiteral("上書き保存(&S)"), true, QKeySequence(Qt::CTRL | Qt::Key_S)),
            &QAction::triggered, this, [this] { Save(); });
    connect(AddItem(file, "SaveAs1", QStringLiteral("名前を付けて保存(&A)..."), true), &QAction::triggered, this,
            [this] { SaveAs(); });
    AddItem(file, "HTMLH1", QStringLiteral("HTML 形式で保存(&H)..."), false);
    file->addSeparator();
    AddItem(file, "KV2", QStringLiteral("印刷プレビュー(&V)..."), false);
    AddItem(file, "KP1", QStringLiteral("印刷(&P)..."), false);
    file->addSeparator();
    connect(AddItem(file, "Exit1", QStringLiteral("終了(&X)"), true), &QAction::triggered, this,
            [this] { frame_.CloseFrame(); });

    // Edit
    QMenu* edit = new QMenu(QStringLiteral("編集(&E)"), this);
    edit->setObjectName("Edit1");
    // Only this one of the four undo entries carries Ctrl+Z. Qt treats a shortcut shared by
    // several active actions as ambiguous and would trigger none of them.
    AddItem(edit, "Undo1", QStringLiteral("元に戻す(&U)"), false, QKeySequence(Qt::CTRL | Qt::Key_Z));
    edit->addSeparator();
    // Cut, copy and paste have no shortcut here, because the key handlers of the grid and the
    // editors offer their keys to ClipboardKey first.
    AddItem(edit, "Cut1", QStringLiteral("切り取り(&T)"), false);
    AddItem(edit, "Copy1", QStringLiteral("コピー(&C)"), false);
    AddItem(edit, "Paste1", QStringLiteral("貼り付け(&P)"), false);
    edit->addSeparator();
    // Stays empty until AddTemplateItems adds one entry for each row template.
    AddSubMenu(edit, "RowIns1", QStringLiteral("行挿入"));
    AddItem(edit, "RowDel1", QStringLiteral("行削除"), false);
    AddSubMenu(edit, "NShare", QStringLiteral("共有"));
    edit->addSeparator();
    AddSubMenu(edit, "KN2", QStringLiteral("シート作成(&N)"));
    AddSubMenu(edit, "N15", QStringLiteral("シート変更"));
    edit->addSeparator();
    AddItem(edit, "K10", QStringLiteral("テーブル参照"), false, QKeySequence(Qt::Key_F8));

    // View
    QMenu* view = new QMenu(QStringLiteral("表示(&V)"), this);
    view->setObjectName("KV1");
    QAction* t1 = AddItem(view, "T1", QStringLiteral("ツール バー(&T)"), true);
    // A checkable action flips its own mark before triggered is emitted, so the mark can differ
    // from the real state until the menu is next opened.
    t1->setCheckable(true);
    t1->setChecked(frame_.ToolBarVisible());
    QAction* s1 = AddItem(view, "S1", QStringLiteral("ステータス バー(&S)"), true);
    s1->setCheckable(true);
    s1->setChecked(frame_.StatusBarVisible());
    QAction* v1 = AddItem(view, "V1", QStringLiteral("ツリー(&V)"), true);
    v1->setCheckable(true);
    v1->setChecked(true);
    view->addSeparator();
    QAction* font = AddItem(view, "Font1", QStringLiteral("フォント(&F)..."), true);
    connect(t1, &QAction::triggered, this, [this] { ToolBarClick(); });
    connect(s1, &QAction::triggered, this, [this] { StatusBarClick(); });
    connect(v1, &QAction::triggered, this, [this] { TreeClick(); });
    connect(font, &QAction::triggered, this, [this] { FontClick(); });
    // Reads the three states afresh at each opening. The captured actions belong to this menu, so
    // they live as long as it can be shown.
    connect(view, &QMenu::aboutToShow, this, [this, t1, s1, v1] {
        t1->setChecked(frame_.ToolBarVisible());
        // Another window may have switched the status bar meanwhile.
        s1->setChecked(frame_.StatusBarVisible());
        // isHidden reports only whether the tree itself was hidden; isVisible would also be false
        // while the window around it is not showing.
        v1->setChecked(!pnlTree->isHidden());
    });

    // Search and sheet moves
    QMenu* find = new QMenu(QStringLiteral("検索(&S)"), this);
    find->setObjectName("Find1");
    AddItem(find, "Search1", QStringLiteral("検索(&F)..."), false);
    AddItem(find, "Replace1", QStringLiteral("置換(&R)..."), false);
    AddItem(find, "Next1", QStringLiteral("次を検索(&S)"), false, QKeySequence(Qt::Key_F3));
    AddItem(find, "N17", QStringLiteral("前を検索(&P)"), false, QKeySequence(Qt::SHIFT | Qt::Key_F3));
    find->addSeparator();
    AddItem(find, "KUP", QStringLiteral("上位シートに移動"), false);
    AddItem(find, "KDOWN", QStringLiteral("下位シートに移動"), false);

    // Format
    QMenu* format = new QMenu(QStringLiteral("書式(&O)"), this);
    format->setObjectName("Format1");
    AddItem(format, "K3", QStringLiteral("小数点表示桁を上げる(&I)"), false);
    AddItem(format, "KD2", QStringLiteral("小数点表示桁を下げる(&D)"), false);
    format->addSeparator();
    AddItem(format, "K15", QStringLiteral("左詰め"), false);
    AddItem(format, "K16", QStringLiteral("中央配置"), false);
    AddItem(format, "K17", QStringLiteral("右詰め"), false);
    format->addSeparator();
    AddItem(format, "K5", QStringLiteral("まるめ計算(&R)..."), false);
    AddItem(format, "N19", QStringLiteral("計算式(&C)..."), false);

    // The list keeps the menus in this order, from file to format. The context menus built below
    // are left out of it.
    mainMenu_ = {file, edit, view, find, format};

    // Grid rows
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    AddItem(PopupMenu1, "Undo2", QStringLiteral("元に戻す(&U)"), false);
    PopupMenu1->addSeparator();
    AddItem(PopupMenu1, "Cut2", QStringLiteral("切り取り(&T)"), false);
    AddItem(PopupMenu1, "Copy2", QStringLiteral("コピー(&C)"), false);
    AddItem(PopupMenu1, "Paste2", QStringLiteral("貼り付け(&P)"), false);
    PopupMenu1->addSeparator();
    AddSubMenu(PopupMenu1, "RowIns2", QStringLiteral("行挿入"));
    AddItem(PopupMenu1, "RowDel2", QStringLiteral("行削除"), false);
    AddSubMenu(PopupMenu1, "NShare2", QStringLiteral("共有"));
    PopupMenu1->addSeparator();
    AddSubMenu(PopupMenu1, "KN3", QStringLiteral("シート作成(&N)"));
    AddSubMenu(PopupMenu1, "K1", QStringLiteral("シート変更"));
    AddItem(PopupMenu1, "K2", QStringLiteral("下位シート削除"), false);
    AddItem(PopupMenu1, "KU1", QStringLiteral("上位シートに移動"), false);
    AddItem(PopupMenu1, "KD1", QStringLiteral("下位シートに移動"), false);
    PopupMenu1->addSeparator();
    // F8 belongs to K10 in the edit menu, so this entry is created without it.
    AddItem(PopupMenu1, "K10b", QStringLiteral("テーブル参照"), false);

    // Grid column header
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    AddItem(PopupMenu2, "Undo3", QStringLiteral("元に戻す(&U)"), false);
    PopupMenu2->addSeparator();
    AddItem(PopupMenu2, "Cut3", QStringLiteral("切り取り(&T)"), false);
    AddItem(PopupMenu2, "Copy3", QStringLiteral("コピー(&C)"), false);
    AddItem(PopupMenu2, "Paste3", QStringLiteral("貼り付け(&P)"), false);
    PopupMenu2->addSeparator();
    AddItem(PopupMenu2, "Replace2", QStringLiteral("選択列の置換(&R)..."), false);
    AddItem(PopupMenu2, "KC2", QStringLiteral("列幅(&C)..."), false);
    AddItem(PopupMenu2, "Show1", QStringLiteral("表示しない(&H)"), false);
    // Starts out hidden as well as disabled, unlike its neighbours, which are shown greyed.
    AddItem(PopupMenu2, "Unhide1", QStringLiteral("再表示(&U)"), false)->setVisible(false);

    // Tree
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName("PopupMenu3");
    AddItem(PopupMenu3, "Undo4", QStringLiteral("元に戻す(&U)"), false);
    PopupMenu3->addSeparator();
    AddItem(PopupMenu3, "Cut4", QStringLiteral("切り取り(&T)"), false);
    AddItem(PopupMenu3, "Copy4", QStringLiteral("コピー(&C)"), false);
    AddItem(PopupMenu3, "Paste4", QStringLiteral("貼り付け(&P)"), false);
    PopupMenu3->addSeparator();
    // Filled from the sheet templates, like KN2, KN3, K1 and N15.
    AddSubMenu(PopupMenu3, "N16", QStringLiteral("シートの変更"));
    AddItem(PopupMenu3, "SheetDel3", QStringLiteral("シートの削除"), false);
}

void TMDIChild::AddTemplateItems() {
    auto add = [this](const char* parent, int tag, const std::string& title) {
        // The lookup yields a null pointer for an unknown name and the result is used at once, so
        // each parent name below must be one that BuildMenus has created.
        QAction* a = subMenus_.value(QString::fromLatin1(parent))->addAction(QString::fromStdString(title));
        // The index into RowDefs or SheetDefs travels with the action, so an entry can be traced
        // to its template without relying on its title, which need not be unique.
        a->setData(tag);
        // Template entries start both hidden and disabled, so they have to be switched on before
        // they can be chosen.
        a->setVisible(false);
        a->setEnabled(false);
    };
    const auto& rowDefs = Defs().RowDefs;
    // Every template goes into both row menus under the same index: three row templates make six
    // actions, tagged 0 to 2 in each menu.
    for (int i = 0; i < static_cast<int>(rowDefs.size()); ++i)
        for (const char* m : {"RowIns2", "RowIns1"}) add(m, i, rowDefs[i].Title);
    const auto& sheetDefs = Defs().SheetDefs;
    // Two sheet templates make ten actions, tagged 0 and 1 in each of the five submenus.
    for (int i = 0; i < static_cast<int>(sheetDefs.size()); ++i)
        for (const char* m : {"KN2", "KN3", "K1", "N15", "N16"}) add(m, i, sheetDefs[i].Title);
}

// The caller gets a list of pointers; the menus themselves remain children of this window and must
// not be used after it is gone.
QList<QMenu*> TMDIChild::MergeMenus() const { return mainMenu_; }

// Maps a frame button, by its name, to the method that does the work. tag is passed on for
// RowInsert and btnSheet and ignored for the rest; an unknown name does nothing.
void TMDIChild::FrameCommand(const QString& button, int tag) {
    if (button == QLatin1String("Save")) Save();
    else if (button == QLatin1String("btnView")) TreeClick();
    else if (button == QLatin1String("RowInsert")) InsertMenuClick(tag);
    else if (button == QLatin1String("RowDelete")) DataDelete();
    else if (button == QLatin1String("btnSheet")) SheetCreate(tag);
    else if (button == QLatin1String("btnChild")) KDOWNClick();
    else if (button == QLatin1String("Parent")) KUPClick();
    // Other buttons belong to commands the frame keeps disabled for now.
}

void TMDIChild::FontClick() {
    // An empty optional means that the choice was cancelled, so no particular font has to stand
    // for that.
    std::optional<QFont> chosen;
    if (FontHandler()) {
        chosen = FontHandler()(Grid->font());
    } else {
        bool ok = false;
        // On cancel getFont returns the initial font and sets ok to false, so the flag and not the
        // font tells whether something was chosen.
        QFont f = QFontDialog::getFont(&ok, Grid->font(), this);
        if (ok) chosen = f;
    }
    if (!chosen) return;
    // The dialog starts from the grid's font, and the result goes to both the grid and the tree,
    // so the two match after a choice.
    Grid->setFont(*chosen);
    Outline1->setFont(*chosen);
}

}  // namespace tavix
