/*
 * Runs the main window: it holds the document windows in an MDI area and carries out the commands
 * that concern the whole frame. Menus and tool buttons share the actions of one command table, so
 * a handler bound there serves both. To open a document, a caller fills request_ and
 * CreateDocumentWindow has the factory build the window. The menu bar is put together again
 * whenever the activation changes, because its first menus belong to the active document. A report
 * preview takes over the frame for a while, and PreviewLeft gives the activation back to the
 * window it came from.
 */
#include "shell/mdiform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "document/commands/commandtable.h"
#include "document/dialogs/searchcontrol.h"
#include "document/docnames.h"
#include "document/documentwindow.h"
#include "document/filedialogs.h"
#include "definitions/loader.h"
#include "document/mdichild.h"
#include "document/messagebox.h"
#include "document/reportsource.h"
#include "output/windows/htmlsave.h"
#include "output/windows/previewmode.h"
#include "output/windows/reportpreview.h"
#include "reference/freplace.h"
#include "reference/fsearch.h"
#include "reference/fgroup.h"
#include "reference/master.h"
#include "reference/popupgrid.h"
#include "shell/frameplacer.h"
#include "shell/newdoc.h"
#include "shell/splash.h"
#include "shell/toolbaricons.h"
#include "document/statuspanels.h"

namespace tavix {

namespace {


using Id = CommandId;

// The tool bar from left to right: a command's button, or a separator (none).
const std::optional<CommandId> ToolBarCommands[] = {
    Id::New,       Id::Open,        Id::Save,       {},           Id::OrderDb,   Id::Print,     Id::Preview,
    {},            Id::Cut,         Id::Copy,       Id::Paste,    {},            Id::RowInsert, Id::RowDelete,
    Id::SheetCreate, Id::TableReference, {},        Id::LowerSheet, Id::UpperSheet, Id::Search, {},
    Id::Tree,      {},              Id::AlignRight, Id::AlignCenter, Id::AlignLeft, Id::DecimalsDown,
    Id::DecimalsUp, Id::Rounding,   Id::Formula,    Id::RowTemplate,
};

}  // namespace

// Tells whether a mouse press should close the open list. The right and bottom edges count as
// inside: for a list at (100, 100) of size 50 x 20, a press at (150, 120) has the offset (50, 20)
// and keeps it open, while one at (151, 120) closes it.
bool PressClosesDropDown(const QPoint& globalPos, const QRect& listGlobalRect, bool addressedToList) {
    if (addressedToList) return false;
    const QPoint d = globalPos - listGlobalRect.topLeft();
    const bool inside = d.x() >= 0 && d.y() >= 0 && d.x() <= listGlobalRect.width() && d.y() <= listGlobalRect.height();
    return !inside;
}

// The order matters: the command table must exist before the menus and the tool bar, which take
// their actions from it, and the two kind menus before the tool bar, which attaches them.
TMDIForm::TMDIForm(TSettings& settings, QWidget* parent) : QMainWindow(parent), settings_(settings) {
    mdi_ = new QMdiArea(this);
    mdi_->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(mdi_);
    // Without this the viewport would get no drag events, and eventFilter could not answer them.
    mdi_->viewport()->setAcceptDrops(true);
    connect(mdi_, &QMdiArea::subWindowActivated, this, &TMDIForm::SubWindowActivated);

    panels_ = new StatusPanels(this);
    statusBar()->addWidget(panels_, 1);
    // The progress panel stands in the panels' place while it shows.
    progress_ = new QProgressBar(this);
    progress_->setObjectName("ProgressBar1");
    progress_->hide();
    statusBar()->addWidget(progress_, 1);

    rowKinds_ = new QMenu(this);
    sheetKinds_ = new QMenu(this);
    commands_ = std::make_unique<CommandTable>(*this);
    // The first callback tells the preview mode whether the tool bar was showing before; the
    // second runs when the preview ends.
    previewMode_ = new TPreviewMode(this, [this] { return toolBarBeforePreview_; }, [this] { PreviewLeft(); });
    BindCommands();
    BuildMenus();
    BuildToolBar();
    RebuildMenuBar();
    newDoc_ = new TNewDoc(this);
    ApplyBranding();
    commands_->UpdateState();
    // Installed on the application, so the filter sees presses on any widget, not just the frame's
    // own. It uses mdi_, so it comes after the members are set up.
    qApp->installEventFilter(this);
}

TMDIForm::~TMDIForm() {
    qApp->removeEventFilter(this);
    // Windows closing while the frame is torn down must not call back into it.
    disconnect(mdi_, nullptr, this, nullptr);
    // They go while the commands they reach still exist.
    for (QMdiSubWindow* sub : mdi_->subWindowList()) delete sub;
}

// Needs the command table, because the caption of the home page command is changed on its shared
// action. Without branding the window icon is left as it is.
void TMDIForm::ApplyBranding() {
    const bool branded = settings_.IsBranded();
    setWindowTitle(branded ? settings_.ProductName : QStringLiteral("Tavix for Windows Ver2.0"));
    if (branded) setWindowIcon(QIcon(settings_.ProgramFile(QStringLiteral("PRODUCT.ICO"))));
    commands_->Action(Id::HomePage)->setText(branded ? settings_.CompanyName + QStringLiteral(" ホームページ")
                                                   : QStringLiteral("Tavix ホームページ"));
}

// An empty entry stands for a separator.
void TMDIForm::AddCommands(QMenu* menu, const std::vector<std::optional<CommandId>>& ids) {
    for (const std::optional<CommandId>& id : ids) {
        if (!id) menu->addSeparator();
        else menu->addAction(commands_->Action(*id));
    }
}

void TMDIForm::BuildMenus() {
    QMenu* file = new QMenu(QStringLiteral("ファイル(&F)"), this);
    AddCommands(file, FileMenuCommands(true));
    QMenu* view = new QMenu(QStringLiteral("表示(&V)"), this);
    AddCommands(view, {Id::ToolBar, Id::StatusBar});
    // These two menus are used only while no document is active; with one, RebuildMenuBar puts the
    // document's own menus in their place. The menus of group9_ follow in both cases.
    ownGroup5_ = {file, view};

    QMenu* group = new QMenu(QStringLiteral("グループ(&G)"), this);
    AddCommands(group, {Id::ReferenceGroups, Id::ColumnSets, {}});
    QMenu* rows = group->addMenu(QStringLiteral("行(&R)"));
    QMenu* sheets = group->addMenu(QStringLiteral("シート(&S)"));
    rows->setObjectName("GroupRows");
    sheets->setObjectName("GroupSheets");

    QMenu* tools = new QMenu(QStringLiteral("ツール(&T)"), this);
    AddCommands(tools, {Id::Options, Id::DataSource});

    windowMenu_ = new QMenu(QStringLiteral("ウィンドウ(&W)"), this);
    AddCommands(windowMenu_, {Id::Tile, Id::Cascade});
    // A menu is hidden through its action, since that is what the menu bar shows.
    // SetWindowMenuVisible works the same way.
    windowMenu_->menuAction()->setVisible(false);

    QMenu* help = new QMenu(QStringLiteral("ヘルプ(&H)"), this);
    AddCommands(help, {Id::HelpContents, Id::HelpOptions, Id::HelpSearch, {}, Id::HomePage, {}, Id::About});
    group9_ = {group, tools, windowMenu_, help};
    // Brings the shared actions up to date just before a menu is seen.
    for (QMenu* m : {file, view, group, tools, windowMenu_, help})
        connect(m, &QMenu::aboutToShow, this, [this] { commands_->UpdateState(); });
}

void TMDIForm::BuildToolBar() {
    toolBar_ = addToolBar(QStringLiteral("ツール バー"));
    toolBar_->setObjectName("CoolBar1");
    toolBar_->setMovable(false);
    toolBar_->setIconSize(QSize(20, 20));
    for (const std::optional<CommandId>& command : ToolBarCommands) {
        if (!command) {
            QAction* sep = toolBar_->addSeparator();
            if (QWidget* w = toolBar_->widgetForAction(sep)) w->setFixedWidth(8);
            continue;
        }
        const CommandRow& row = RowOf(*command);
        QAction* action = commands_->Action(*command);
        const QString name = QString::fromLatin1(row.Button);
        // On the shared action: the menus keep showing text only (setIconVisibleInMenu).
        action->setIcon(ToolBarIcon(name));
        const bool kinds = *command == Id::RowInsert || *command == Id::SheetCreate;
        // The kinds are the choice: the face opens them as the arrow does.
        if (kinds) action->setMenu(*command == Id::RowInsert ? rowKinds_ : sheetKinds_);
        auto* b = new QToolButton(toolBar_);
        b->setObjectName(name);
        b->setAutoRaise(true);
        b->setDefaultAction(action);
        b->setFixedSize(kinds ? QSize(37, 24) : QSize(25, 24));
        if (kinds) b->setPopupMode(QToolButton::InstantPopup);
        // A widget in a tool bar is shown and hidden through the action that addWidget returns;
        // calling setVisible on the button itself would not last.
        QAction* holder = toolBar_->addWidget(b);
        holder->setVisible(row.Visible);
        buttons_.insert(name, b);
    }
}

// Replaces the entries of both kind menus. Each entry runs its command with its position in the
// titles as argument, so the order of the titles must match the numbering that the command's
// handler expects.
void TMDIForm::FillKindMenus(const QStringList& rowKinds, const QStringList& sheetKinds) {
    auto fill = [this](QMenu* menu, const QStringList& titles, CommandId command) {
        menu->clear();
        for (int i = 0; i < titles.size(); ++i) {
            QAction* a = menu->addAction(titles[i]);
            a->setData(i);
            connect(a, &QAction::triggered, this, [this, command, i] { commands_->Run(command, i); });
        }
    };
    fill(rowKinds_, rowKinds, Id::RowInsert);
    fill(sheetKinds_, sheetKinds, Id::SheetCreate);
}

// Clearing the bar only takes the menus off it. They belong to the frame or the document and are
// added again, so the same menu objects serve every rebuild.
void TMDIForm::RebuildMenuBar() {
    QMenuBar* bar = menuBar();
    bar->clear();
    DocumentWindow* doc = ActiveDocument();
    const QList<QMenu*> group5 = doc ? doc->MergeMenus() : ownGroup5_;
    for (QMenu* m : group5) bar->addMenu(m);
    for (QMenu* m : group9_) bar->addMenu(m);
}

// An unknown name gives a null pointer.
QToolButton* TMDIForm::Button(const QString& name) const { return buttons_.value(name); }

void TMDIForm::SetWindowMenuVisible(bool visible) { windowMenu_->menuAction()->setVisible(visible); }

// During a preview the tool bar's own state says nothing about the user's choice, so the
// remembered one is reported.
bool TMDIForm::ToolBarVisible() const { return InPreviewMode() ? toolBarBeforePreview_ : !toolBar_->isHidden(); }
bool TMDIForm::StatusBarVisible() const { return !statusBar()->isHidden(); }

void TMDIForm::SetToolBarVisible(bool visible) {
    toolBar_->setVisible(visible);
    commands_->UpdateState();
}

void TMDIForm::SetStatusBarVisible(bool visible) {
    statusBar()->setVisible(visible);
    commands_->UpdateState();
}

QSize TMDIForm::ClientSize() const { return mdi_->viewport()->size(); }

QList<DocumentWindow*> TMDIForm::DocumentWindows() const {
    QList<DocumentWindow*> out;
    // Sub-windows that hold something other than a document are skipped, and creation order keeps
    // the result independent of which window is in front.
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (auto* w = qobject_cast<DocumentWindow*>(sub->widget())) out << w;
    return out;
}

void TMDIForm::WriteRecoveryCopies() {
    // A template or a document too big for memory must not take what was typed with it.
    for (DocumentWindow* w : DocumentWindows())
        if (ReportSource* source = w->Closing() ? nullptr : w->Parts().Report) source->WriteRecoveryCopyNow();
}

int TMDIForm::DocumentWindowCount() const { return static_cast<int>(DocumentWindows().size()); }

DocumentWindow* TMDIForm::ActiveDocument() const {
    // No sub-window is active while a window outside the area has the activation, so this can be
    // null although documents are open. Code that must work then uses currentSubWindow instead.
    QMdiSubWindow* sub = mdi_->activeSubWindow();
    return sub ? qobject_cast<DocumentWindow*>(sub->widget()) : nullptr;
}

DocumentWindow* TMDIForm::WindowOf(const Document* doc) const {
    for (DocumentWindow* w : DocumentWindows())
        if (w->HoldsDocument(doc)) return w;
    return nullptr;
}

void TMDIForm::TileWindows() { mdi_->tileSubWindows(); }
void TMDIForm::CascadeWindows() { mdi_->cascadeSubWindows(); }

DocumentWindow* TMDIForm::BringDocumentToFront(const Document* doc) {
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        auto* w = qobject_cast<DocumentWindow*>(sub->widget());
        if (!w || !w->HoldsDocument(doc)) continue;
        mdi_->setActiveSubWindow(sub);
        sub->raise();
        return w;
    }
    return nullptr;
}

void TMDIForm::PlaceOnScreen(const QSize& screen) {
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int frameWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // The placement is the outer frame's, title bar included, as the window manager draws it.
    FramePlacer::Place(this, FramePlacement(screen, caption, frameWidth));
}

bool TMDIForm::IsOpen(const QString& path) const {
    // The paths are compared as plain text, so callers add the default extension first; a bare
    // name would not match the open file.
    for (DocumentWindow* w : DocumentWindows())
        if (w->FileName() == path) return true;
    return false;
}

// Expects request_ to be filled in. Nothing reports a failure to the caller: without a factory, or
// when it returns no window, the area stays unchanged.
void TMDIForm::CreateDocumentWindow() {
    if (!factory_) return;
    DocumentWindow* w = factory_(*this);
    if (!w) return;
    QMdiSubWindow* sub = mdi_->addSubWindow(w);
    // Closing the sub-window then deletes it together with the document window inside, instead of
    // just hiding it.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    mdi_->setActiveSubWindow(sub);
}

// Asks first for the kind and template, then for the file name. Cancelling either dialog creates
// no window, and neither does naming a file that is already open.
void TMDIForm::NewChild() {
    request_.RequestNew = true;
    newDoc_->Prepare(settings_.ProgramFile(QStringLiteral("Template")));
    if (ExecDialog(*newDoc_) != QDialog::Accepted) return;
    request_.RequestKind = newDoc_->RequestKind();
    request_.RequestTemplate = newDoc_->RequestTemplate();
    FileDialogRequest ask;
    ask.save = true;
    ask.title = QStringLiteral("新規作成");
    ask.folder = settings_.ProgramFolder;
    ask.filter = DocumentFilter();
    FileDialogAnswer answer = AskFile(this, ask);
    if (!answer.accepted) return;
    QString path = WithDefaultExtension(answer.path, answer.filterIndex == 1);
    if (IsOpen(path)) {
        ShowMessage(this, QStringLiteral("編集中です。"), MsgIcon::Information);
        return;
    }
    request_.RequestFile = path;
    // The extension of the chosen name decides over the kind picked in the first dialog: a name
    // ending in rst gives 1, any other 0.
    request_.RequestKind = FileExtension(path) == QLatin1String("rst") ? 1 : 0;
    CreateDocumentWindow();
}

void TMDIForm::OpenChild() {
    request_.RequestNew = false;
    FileDialogRequest ask;
    ask.title = QStringLiteral("ﾌｧｲﾙを開く");
    ask.folder = settings_.ProgramFolder;
    ask.filter = DocumentFilter(DocumentFilterTail::HtmlPages);
    FileDialogAnswer answer = AskFile(this, ask);
    if (!answer.accepted) return;
    OpenPath(answer.path);
}

// Sorts the file by kind: templates and documents get a window here, while an HTML page goes to
// the desktop's own viewer and creates none.
void TMDIForm::OpenPath(const QString& chosen) {
    request_.RequestNew = false;
    // A name without extension is opened as the kind of the filter's first entry.
    QString path = WithDefaultExtension(chosen, false);
    request_.RequestFile = path;
    if (IsOpen(path)) {
        ShowMessage(this, QStringLiteral("編集中です。"), MsgIcon::Information);
        return;
    }
    switch (KindOfFile(path)) {
    case FileKind::Template:
        request_.RequestKind = 1;
        // A template opened for itself is both the file and its template.
        request_.RequestTemplate = path;
        CreateDocumentWindow();
        break;
    case FileKind::Document:
        request_.RequestKind = 0;
        // request_ lives on between calls, so a template left by an earlier one has to be cleared.
        request_.RequestTemplate.clear();
        CreateDocumentWindow();
        break;
    case FileKind::Html:
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        break;
    }
}

bool TMDIForm::OpenRequest(const DocumentRequest& request) {
    if (IsOpen(request.RequestFile)) {
        ShowMessage(this, QStringLiteral("編集中です。"), MsgIcon::Information);
        return false;
    }
    request_ = request;
    // CreateDocumentWindow returns nothing, so success is read from the window count: from 2 to 3
    // is true, still 2 is false.
    const int before = DocumentWindowCount();
    CreateDocumentWindow();
    // The next window the user opens reads its own file.
    request_.RequestReadFrom.clear();
    request_.RequestRecoveryId.clear();
    return DocumentWindowCount() > before;
}

// Closes from the newest window to the oldest and stops at the first that refuses. Windows closed
// before that stay closed, so false does not mean that nothing changed.
bool TMDIForm::CloseAllDocuments() {
    QList<QMdiSubWindow*> subs = mdi_->subWindowList(QMdiArea::CreationOrder);
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (!(*it)->close()) return false;
    return true;
}

void TMDIForm::closeEvent(QCloseEvent* event) {
    // The report ends before the windows it was made from.
    if (TReportPreview* preview = ShownPreview()) preview->btnCloseClick();
    if (!CloseAllDocuments()) {
        event->ignore();
        return;
    }
    event->accept();
}

// FormActivate runs only when the activation moves to another document, not when the same one is
// reported again. When no document is active the memory is cleared, so coming back to the same
// window counts as a new activation.
void TMDIForm::SubWindowActivated(QMdiSubWindow* sub) {
    DocumentWindow* doc = sub ? qobject_cast<DocumentWindow*>(sub->widget()) : nullptr;
    if (doc && doc != lastActive_) {
        lastActive_ = doc;
        doc->FormActivate();
    }
    if (!doc) lastActive_ = nullptr;
    RebuildMenuBar();
    commands_->UpdateState();
}

bool TMDIForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (watched == mdi_->viewport() && (t == QEvent::DragEnter || t == QEvent::DragMove || t == QEvent::Drop)) {
        // The bare client area takes whatever is dragged over it and drops it on the floor.
        auto* de = static_cast<QDropEvent*>(event);
        // Over a child window the drag is refused, and over the bare area it is accepted. The
        // event ends here in both cases. The cast holds for all three types, because the drag
        // enter and move events derive from the drop event.
        if (mdi_->viewport()->childAt(de->position().toPoint())) de->ignore();
        else de->acceptProposedAction();
        return true;
    }
    // While a drop-down list is open, each left press is tested for whether it falls outside the
    // list. The press itself is not swallowed: it goes on to its target after the list has closed.
    if ((t == QEvent::MouseButtonPress || t == QEvent::NonClientAreaMouseButtonPress) && dropDown_) {
        auto* me = static_cast<QMouseEvent*>(event);
        DocumentWindow* doc = ActiveDocument();
        if (me->button() == Qt::LeftButton && doc) {
            QWidget* w = qobject_cast<QWidget*>(watched);
            // The watched object can also be something other than a widget, such as the native
            // window that receives the press first. This is then false, and the position alone
            // decides.
            const bool toList = w && (w == dropDown_ || dropDown_->isAncestorOf(w));
            const QRect rect(dropDown_->mapToGlobal(QPoint(0, 0)), dropDown_->size());
            if (PressClosesDropDown(me->globalPosition().toPoint(), rect, toList)) {
                QWidget* editor = doc->DropDownReturnEditor();
                if (editor && editor->isVisible()) editor->setFocus();
                // Asked again because moving the focus to the editor can run code that has already
                // closed the list.
                if (dropDown_ && dropDown_->isVisible()) {
                    // Hidden at once: the editor stops handing it keys before it is gone.
                    if (auto* list = qobject_cast<TPopupGrid*>(dropDown_.data())) list->CloseFromOutside();
                    else dropDown_->deleteLater();
                    dropDown_ = nullptr;
                }
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Binds the commands that the frame carries out itself. The search commands get their handlers in
// SetSearchDialogs, once the dialogs are known.
void TMDIForm::BindCommands() {
    commands_->SetHandler(Id::Html, [this](int) { SaveActiveAsHtml(); });
    commands_->SetHandler(Id::TableReference, [this](int) { ShowReferenceWindow(); });
    commands_->SetHandler(Id::ReferenceGroups, [this](int) { EditReferenceGroups(); });
    commands_->SetHandler(Id::Options, [this](int) { ShowOptions(); });
    commands_->SetHandler(Id::ColumnSets, [this](int) { EditColumnSets(); });
    commands_->SetHandler(Id::DataSource, [this](int) { SetDataSource(); });
    commands_->SetHandler(Id::UserInfo, [this](int) { EditUserInfo(); });
    commands_->SetHandler(Id::Preview, [this](int) { PreviewReport(); });
    commands_->SetHandler(Id::Print, [this](int) { PrintReport(); });
}

void TMDIForm::SetReferenceWindow(TMaster* master) {
    master_ = master;
    if (master_) {
        // The current document window, also while the reference window is the active one.
        master_->SetTargetProvider([this]() -> ReferenceTarget* {
            QMdiSubWindow* sub = mdi_->currentSubWindow();
            auto* w = sub ? qobject_cast<DocumentWindow*>(sub->widget()) : nullptr;
            return w && !w->Closing() ? w->Parts().Reference : nullptr;
        });
    }
    commands_->UpdateState();
}

void TMDIForm::ShowReferenceWindow() {
    if (master_) master_->ShowWindow();
}

void TMDIForm::EditReferenceGroups() {
    if (!master_ || !master_->Connection().IsUserDbOpen()) return;
    // The groups are definitions: no document stays open while they change.
    if (!CloseAllDocuments()) return;
    // The query is closed before the groups are edited, and FormInit runs after the dialog is
    // gone; the inner block ends the dialog's life before that call.
    master_->CloseQuery();
    {
        TFGroup dialog(master_->Connection().UserDb(), [this](MsgIcon icon, const QString& text) {
            ShowMessage(this, text, static_cast<MsgIcon>(icon));
        }, this);
        ExecDialog(dialog);
    }
    master_->FormInit();
}

void TMDIForm::SetSearchDialogs(TSearch* search, TReplace* replace) {
    // The control is made once and kept if the dialogs are set again. It looks up the active
    // document whenever it is asked, so one pair of dialogs serves all the document windows.
    if (!searchControl_)
        searchControl_ = std::make_unique<SearchControl>([this]() -> SearchWindow* {
            DocumentWindow* w = ActiveDocument();
            return w && !w->Closing() ? w->Parts().Search : nullptr;
        });
    // The handlers below read these members when a command runs, so a dialog that is null makes
    // its commands do nothing.
    search_ = search;
    replace_ = replace;
    if (search) search->SetHost(searchControl_.get());
    if (replace) replace->SetHost(searchControl_.get());
    commands_->SetHandler(Id::Search, [this](int) {
        if (search_) search_->Open();
    });
    commands_->SetHandler(Id::Replace, [this](int) {
        if (replace_) replace_->Open();
    });
    commands_->SetHandler(Id::FindNext, [this](int) {
        if (search_) search_->SearchNext();
    });
    commands_->SetHandler(Id::FindPrevious, [this](int) {
        if (search_) search_->SearchPrev();
    });
    // F3 and Shift+F3 reach the active dialog too: the shared actions are the dialogs' as well.
    for (QWidget* dialog : {static_cast<QWidget*>(search), static_cast<QWidget*>(replace)})
        if (dialog)
            for (const char* name : {"FindNext", "FindPrevious"})
                if (QAction* a = commands_->Action(name)) dialog->addAction(a);
}

void TMDIForm::SaveActiveAsHtml() {
    auto* child = qobject_cast<TMDIChild*>(ActiveDocument());
    const TView* view = child ? child->ShownView() : nullptr;
    // Does nothing unless the active window is a TMDIChild with a view on show and definitions at
    // hand.
    if (!view || !child->Context().Defs) return;
    SaveAsHtml(child, settings_.ProgramFolder, child->Records(), *view, child->Context().Defs->Defs);
}

namespace {

// Null when there is no window, when it is closing or when it has no report part, so callers need
// a single test.
ReportSource* SourceOf(DocumentWindow* w) { return w && !w->Closing() ? w->Parts().Report : nullptr; }

}  // namespace

bool TMDIForm::InPreviewMode() const { return previewMode_ && previewMode_->Active(); }

TReportPreview* TMDIForm::ShownPreview() const { return previewMode_ ? previewMode_->Preview() : nullptr; }

void TMDIForm::PreviewReport() {
    ReportSource* source = SourceOf(ActiveDocument());
    if (!source || !reportEnvironment_ || InPreviewMode()) return;
    // Remembered before the preview hides the area, because afterwards the activation no longer
    // tells which window the report came from.
    previewWindow_ = mdi_->currentSubWindow();
    ReportEnvironment env = reportEnvironment_();
    // Runs before the report is built, so what was typed in every open document is already saved
    // if the building fails.
    env.BeforeBuild = [this] { WriteRecoveryCopies(); };
    StartReportPreview(this, env, source->ReportDocument(), source->ReportNode(), [this, source](TReportPreview* preview) {
        // Must be read before Enter: once the preview mode is active, ToolBarVisible returns this
        // very member, and the real state would be lost.
        toolBarBeforePreview_ = ToolBarVisible();
        source->PreviewEntered();
        previewMode_->Enter(preview);
        // Every command is off now, its shortcut included.
        commands_->UpdateState();
    });
}

// Needs the same things as the preview, but leaves the frame and its active window alone. It is
// refused while a preview is showing.
void TMDIForm::PrintReport() {
    ReportSource* source = SourceOf(ActiveDocument());
    if (!source || !reportEnvironment_ || InPreviewMode()) return;
    ReportEnvironment env = reportEnvironment_();
    env.BeforeBuild = [this] { WriteRecoveryCopies(); };
    PrintReportNow(this, env, source->ReportDocument(), source->ReportNode());
}

void TMDIForm::PreviewLeft() {
    // Hiding the area took the activation from its window: it is given back.
    QMdiSubWindow* sub = previewWindow_ ? previewWindow_.data() : mdi_->currentSubWindow();
    previewWindow_ = nullptr;
    if (sub) {
        mdi_->setActiveSubWindow(sub);
        if (ReportSource* source = SourceOf(qobject_cast<DocumentWindow*>(sub->widget()))) source->PreviewLeft();
    }
    // Done even when no window is left, so that the frame's own menus return and the commands
    // match the state after the preview.
    RebuildMenuBar();
    commands_->UpdateState();
}

void TMDIForm::ShowHelp() {
    // The help is a local page, opened in whatever program the desktop uses for such files.
    QDesktopServices::openUrl(QUrl::fromLocalFile(settings_.ProgramFile(QStringLiteral("help/index.htm"))));
}

void TMDIForm::ShowHomePage() { QDesktopServices::openUrl(QUrl(settings_.HomePageUrl)); }

void TMDIForm::ShowAbout() {
    TAboutBox about(settings_, this);
    ExecDialog(about);
}

}  // namespace tavix
