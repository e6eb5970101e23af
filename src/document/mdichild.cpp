// Construction of the document window and the refresh glue between the
// records, the forms, the grid and the frame.
#include "document/mdichild.h"

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "definitions/enginetext.h"
#include "definitions/loader.h"
#include "definitions/views.h"
#include "document/commands/commandtable.h"
#include "document/docnames.h"
#include "document/inputedit.h"
#include "document/messagebox.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "document/summaryform.h"
#include "engine/celledit.h"
#include "engine/numbertext.h"
#include "engine/recalc.h"
#include "engine/sheetops.h"
#include "engine/undo.h"
#include "reference/waitcursor.h"

namespace tavix {

QFont WindowFont() {
    QFont f(QStringLiteral("ＭＳ ゴシック"));
    f.setPixelSize(13);
    return f;
}

QFont TabSetFont() {
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPixelSize(12);
    return f;
}

int FontHeight(const QFont& font) {
    return std::abs(font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize());
}

namespace {


void BlackText(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::Text, Qt::black);
    w->setPalette(pal);
}

}  // namespace

TMDIChild* TMDIChild::Create(DocumentFrame& frame, const AppContext& context, QWidget* parent) {
    // Undo entries name their window's document: one journal serves every window.
    if (!context.Defs || !context.Undo) return nullptr;
    auto* w = new TMDIChild(frame, context, parent);
    if (!w->FormInit()) {
        delete w;
        return nullptr;
    }
    return w;
}

TMDIChild::TMDIChild(DocumentFrame& frame, const AppContext& context, QWidget* parent)
    : DocumentWindow(parent), frame_(frame), ctx_(context) {
    setFont(WindowFont());
    BlackText(this);
    BuildControls();
    BuildMenus();
}

TMDIChild::~TMDIChild() {
    // Commands must not look at a window being taken apart.
    closed_ = true;
    // Entries of this window must not outlive its records and tree.
    Journal().DropWindowUndo(&doc_.Records);
    // Nodes point at records: take the tree down while the records live.
    if (ui_.Outline1) {
        ui_.Outline1->blockSignals(true);
        delete ui_.Outline1;
        ui_.Outline1 = nullptr;
    }
    if (ui_.Grid) ui_.Grid->setSheet(nullptr);
}

const Definitions& TMDIChild::Defs() const { return ctx_.Defs->Defs; }
const std::vector<TView>& TMDIChild::Views() const { return ctx_.Defs->Views.Views; }

void TMDIChild::BuildControls() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    ui_.tabHeadPanel = new QWidget(this);
    ui_.tabHeadPanel->setObjectName("tabHeadPanel");
    outer->addWidget(ui_.tabHeadPanel);
    auto* head = new QVBoxLayout(ui_.tabHeadPanel);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(0);
    ui_.tabHead = new QTabBar(ui_.tabHeadPanel);
    ui_.tabHead->setObjectName("tabHead");
    ui_.tabHead->addTab(QStringLiteral("総括書"));
    ui_.tabHead->addTab(QStringLiteral("明細書"));
    ui_.tabHead->setExpanding(false);
    ui_.tabHead->setFont(WindowFont());
    head->addWidget(ui_.tabHead);
    ui_.Notebook1 = new QStackedWidget(ui_.tabHeadPanel);
    ui_.Notebook1->setObjectName("Notebook1");
    head->addWidget(ui_.Notebook1, 1);
    ui_.pnlFoot = new QFrame(ui_.tabHeadPanel);
    ui_.pnlFoot->setObjectName("pnlFoot");
    ui_.pnlFoot->setFixedHeight(0);
    head->addWidget(ui_.pnlFoot);
    ui_.tabHeadPanel->installEventFilter(this);

    // Page 0: the summary form.
    auto* p1 = new QWidget;
    p1->setObjectName("p1");
    auto* p1l = new QVBoxLayout(p1);
    p1l->setContentsMargins(0, 0, 0, 0);
    p1l->setSpacing(0);
    ui_.HSplit = new QFrame(p1);
    ui_.HSplit->setObjectName("HSplit");
    ui_.HSplit->hide();
    p1l->addWidget(ui_.HSplit);
    ui_.Notebase = new QWidget(p1);
    ui_.Notebase->setObjectName("Notebase");
    ui_.Notebase->setFont(WindowFont());
    p1l->addWidget(ui_.Notebase, 1);
    ui_.Notebook1->addWidget(p1);

    // Page 1: tree, title panel, grid and view tabs.
    ui_.pnlSlip = new QWidget;
    ui_.pnlSlip->setObjectName("pnlSlip");
    auto* slip = new QVBoxLayout(ui_.pnlSlip);
    slip->setContentsMargins(0, 0, 0, 0);
    ui_.Splitter1 = new QSplitter(Qt::Horizontal, ui_.pnlSlip);
    ui_.Splitter1->setObjectName("Splitter1");
    ui_.Splitter1->setChildrenCollapsible(false);
    slip->addWidget(ui_.Splitter1);
    ui_.pnlTree = new QWidget;
    ui_.pnlTree->setObjectName("pnlTree");
    auto* treeLayout = new QVBoxLayout(ui_.pnlTree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    ui_.Outline1 = new TSheetTree(ui_.pnlTree);
    ui_.Outline1->setAccessibleName(QStringLiteral("シート"));
    ui_.Outline1->setFont(WindowFont());
    ui_.Outline1->setContextMenuPolicy(Qt::CustomContextMenu);
    treeLayout->addWidget(ui_.Outline1);
    ui_.Splitter1->addWidget(ui_.pnlTree);
    ui_.pnlSheet = new QWidget;
    ui_.pnlSheet->setObjectName("pnlSheet");
    auto* sheet = new QVBoxLayout(ui_.pnlSheet);
    sheet->setContentsMargins(0, 0, 0, 0);
    sheet->setSpacing(0);
    ui_.pnlTitle = new QFrame(ui_.pnlSheet);
    ui_.pnlTitle->setObjectName("pnlTitle");
    ui_.pnlTitle->setFont(WindowFont());
    ui_.pnlTitle->setFixedHeight(0);
    sheet->addWidget(ui_.pnlTitle);
    ui_.Grid = new SheetGrid(ui_.pnlSheet);
    ui_.Grid->setObjectName("Grid");
    ui_.Grid->setFont(WindowFont());
    BlackText(ui_.Grid);
    sheet->addWidget(ui_.Grid, 1);
    ui_.TabSet1 = new QTabBar(ui_.pnlSheet);
    ui_.TabSet1->setObjectName("TabSet1");
    ui_.TabSet1->setShape(QTabBar::RoundedSouth);
    ui_.TabSet1->setExpanding(false);
    ui_.TabSet1->setFont(TabSetFont());
    ui_.TabSet1->addTab(QStringLiteral("全表示"));
    sheet->addWidget(ui_.TabSet1);
    ui_.Splitter1->addWidget(ui_.pnlSheet);
    ui_.Splitter1->setStretchFactor(1, 1);
    ui_.Splitter1->setSizes({213, 600});
    ui_.Notebook1->addWidget(ui_.pnlSlip);
    // The summary page is exactly as tall as its form: the sheet page's
    // minimum height must not hold the page area open.
    for (QWidget* page : {p1, ui_.pnlSlip}) page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);

    // The cell editor, hidden to the left, and its drop-down button.
    ui_.edtInp = new TInputEdit(ui_.pnlSheet);
    ui_.edtInp->setObjectName("edtInp");
    ui_.edtInp->setAccessibleName(QStringLiteral("セル"));
    ui_.edtInp->setFrame(false);
    ui_.edtInp->setFocusPolicy(Qt::ClickFocus);
    EditEnabled();
    BuildEditors();
    ui_.Grid->setCellEditor(ui_.edtInp, [this] { return EditorOpen(); });

    ui_.Grid->setChildNodeTest([](const TData* r) {
        const TSheetNode* n = NodeOf(r);
        return n && n->childCount() > 0;
    });

    ui_.Timer2 = new QTimer(this);
    ui_.Timer2->setInterval(100);
    ui_.Timer2->setSingleShot(true);
    connect(ui_.Timer2, &QTimer::timeout, this, [this] { values_.Timer2Timer(); });
    ui_.Timer2->start();  // FormInit runs its handler once, which stops it

    nav_.Connect();
    connect(ui_.Outline1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (ui_.PopupMenu3) ui_.PopupMenu3->popup(ui_.Outline1->viewport()->mapToGlobal(pos));
    });
    connect(ui_.Grid, &SheetGrid::CurrentChanged, this, [this] {
        UpdateCommands();
        values_.SetStatus();
    });
}

void TMDIChild::EditEnabled() { ui_.edtInp->move(-2 * ui_.edtInp->width(), ui_.edtInp->y()); }

bool TMDIChild::FormInit() {
    WaitCursor wait;
    const DocumentRequest& request = frame_.Request();
    const TDefinitionSet& set = *ctx_.Defs;

    // Hidden items for every row and sheet kind; SetMenuItems shows the ones that apply.
    AddTemplateItems();

    // What the frame asked for.
    fileName_ = request.RequestFile;
    doc_.Begin(request);
    // Another editor that has the file open is said before anything is read.
    if (!disk_.TakeLock(this, fileName_)) return false;

    // The summary form and the title panel with their editors.
    BuildSummaryForm();
    BuildTitlePanel();
    ConnectEditing();

    // The records: read from the file (or from its recovery copy), or made
    // new from the tree classes.
    const ReadResult read = doc_.Read(request, set, ctx_.Prompt);
    if (!read.ok) {
        // An abandoned template parameter has nothing to say.
        if (!read.error.empty()) ShowMessage(this, ToQString(read.error), MsgIcon::Error);
        return false;
    }
    // For instance where the complete copy of an interrupted save lies.
    if (!read.warning.empty()) ShowMessage(this, ToQString(read.warning), MsgIcon::Warning);

    // The tree: every top sheet and every record that owns rows (captions
    // found without climbing to the top for every node: deep trees stay linear).
    ui_.Outline1->blockSignals(true);
    for (const SheetTreeEntry& e : SheetTreeEntries(Defs(), doc_.Records))
        ui_.Outline1->AddSheetNode(NodeOf(e.Parent), e.Record, ToQString(e.Caption));
    ui_.Outline1->UpdateImages();
    ui_.Outline1->blockSignals(false);

    // First node selected and expanded; a tree of one node is hidden.
    if (TSheetNode* first = ui_.Outline1->TopNode(0)) {
        ui_.Outline1->setCurrentItem(first);
        first->setExpanded(true);
    }
    if (ui_.Outline1->NodeCount() < 2) commands_.ToggleTree();

    // Linked rows find their targets.
    ResolveLinks(doc_.Records);

    // The window menu lists document windows.
    frame_.SetWindowMenuVisible(true);

    // Names, caption, Modified and the recovery copy it continues.
    doc_.Finish(request);
    disk_.Stamp(doc_.SavePath);
    setWindowTitle(doc_.DocKind == 1 ? doc_.DocName + QStringLiteral(".rst") : doc_.DocName);

    // First view, summary page, editors on their first fields, values shown.
    nav_.ViewIndex = 0;
    ui_.Notebook1->setCurrentIndex(0);
    if (ui_.edtTInp) ui_.edtTInp->setProperty("Tag", 0);
    if (ui_.edtFInp) ui_.edtFInp->setProperty("Tag", 0);
    fields_.PlaceForm();
    fields_.PlaceTitle();
    values_.RecalcForm();
    values_.Timer2Timer();

    recovery_.Start();

    // Opened documents start on the sheet page.
    if (!doc_.IsNew) {
        ui_.tabHead->blockSignals(true);
        ui_.tabHead->setCurrentIndex(ui_.tabHead->count() - 1);
        ui_.tabHead->blockSignals(false);
    }
    nav_.tabHeadChange();

    // View tabs, menu items and the grid for the first sheet.
    SetTabs();
    SetMenuItems();
    nav_.ViewRefresh(SelectedNode());
    ui_.Grid->setCurrentCell(SheetGrid::FixedCols, SheetGrid::FixedRows);
    nav_.LastVisibleRow = ui_.Grid->topRow() + ui_.Grid->visibleRowCount() - 1;
    return true;
}

void TMDIChild::BuildSummaryForm() {
    LayoutExtent e = BuildLayoutControls(ctx_.Defs->FormCtrls(), ui_.Notebase, QStringLiteral("edtFInp"), ui_.FormTexts,
                                         MaxFormTexts);
    ui_.formHasControls_ = e.Any;
    ui_.formTop_ = e.SmallestTop;
    ui_.formBottom_ = e.LargestBottom;
    for (TFieldText* t : ui_.FormTexts) t->setFont(WindowFont());
    FormResize();

    ui_.edtFInp = new TInputEdit(ui_.Notebase);
    ui_.edtFInp->setObjectName(QStringLiteral("edtFInp") + QString::number(ui_.FormTexts.size()));
    ui_.edtFInp->setFrame(false);
    ui_.edtFInp->setProperty("Tag", 0);
    ui_.edtFInp->setVisible(!ui_.FormTexts.empty());
    ui_.pnlRef2 = new QFrame(ui_.Notebase);
    ui_.pnlRef2->setObjectName("pnlRef2");
    ui_.btnRef2 = new QToolButton(ui_.pnlRef2);
    ui_.btnRef2->setObjectName("btnRef2");
    ui_.btnRef2->setAccessibleName(QStringLiteral("一覧を開く"));
    const int sb = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    ui_.pnlRef2->setFixedSize(sb, sb);
    ui_.btnRef2->setFixedSize(sb, sb);
    ui_.btnRef2->setArrowType(Qt::DownArrow);
    ui_.pnlRef2->hide();
}

void TMDIChild::BuildTitlePanel() {
    LayoutExtent e = BuildLayoutControls(ctx_.Defs->TitleCtrls(), ui_.pnlTitle, QStringLiteral("edtTInp"), ui_.TitleTexts,
                                         MaxTitleTexts);
    for (TFieldText* t : ui_.TitleTexts) t->setFont(WindowFont());
    ui_.pnlTitle->setFixedHeight(e.Any ? std::max(0, e.LargestBottom + e.SmallestTop) : 0);

    ui_.edtTInp = new TInputEdit(ui_.pnlTitle);
    ui_.edtTInp->setObjectName(QStringLiteral("edtTInp") + QString::number(ui_.TitleTexts.size()));
    ui_.edtTInp->setFrame(false);
    ui_.edtTInp->setFocusPolicy(Qt::ClickFocus);
    ui_.edtTInp->setProperty("Tag", 0);
    ui_.edtTInp->setVisible(!ui_.TitleTexts.empty());
}

void TMDIChild::FormResize() {
    if (!ui_.formHasControls_) return;
    const int h = ui_.tabHeadPanel->height() - ui_.Notebook1->y() - (ui_.formBottom_ + ui_.formTop_ + 10);
    ui_.pnlFoot->setFixedHeight(std::max(0, h));
}

bool TMDIChild::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_.tabHeadPanel && event->type() == QEvent::Resize) FormResize();
    if (watched == ui_.Grid) {
        if (event->type() == QEvent::FocusIn) editor_.GridEnter();
        if (event->type() == QEvent::InputMethod) {
            // Text composed by an input method opens the editor like a typed key.
            auto* im = static_cast<QInputMethodEvent*>(event);
            if (!im->commitString().isEmpty()) {
                const QPoint cur = ui_.Grid->currentCell();
                if (CellEditable(ui_.Grid->recordAt(cur.y()).Record, ui_.Grid->catalogueColumn(cur.x()))) {
                    GridEditorMode(true);
                    if (EditorOpen()) {
                        auto* copy = new QInputMethodEvent(QString(), {});
                        copy->setCommitString(im->commitString());
                        QCoreApplication::postEvent(ui_.edtInp, copy);
                    }
                }
                return true;
            }
        }
    }
    return DocumentWindow::eventFilter(watched, event);
}

void TMDIChild::showEvent(QShowEvent* event) {
    DocumentWindow::showEvent(event);
    if (!placed_) {
        placed_ = true;
        // The window fills the frame's client area at first.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            const QSize client = frame_.ClientSize();
            const int fw = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
            sub->setGeometry(0, 0, client.width() - fw, client.height() - 2 * fw);
        }
        ui_.Outline1->setFocus();
    }
}

TSheetNode* TMDIChild::SelectedNode() const { return ui_.Outline1 ? ui_.Outline1->Selected() : nullptr; }

TData* TMDIChild::SelectedSheet() const {
    TSheetNode* n = SelectedNode();
    return n ? n->Data() : nullptr;
}

TData* TMDIChild::SummarySheet() const {
    if (ui_.Outline1)
        if (TSheetNode* n = ui_.Outline1->TopNode(0)) return n->Data();
    for (const auto& r : doc_.Records.DataList)
        if (r->ParentSeq == 0 && r->Kind == 0) return r.get();
    return nullptr;
}

const TView* TMDIChild::CurrentView() const {
    const int i = nav_.ViewIndex;
    if (i < 0 || i >= ui_.TabSet1->count() || i >= static_cast<int>(nav_.TabViews.size())) return nullptr;
    const int v = nav_.TabViews[i];
    return v >= 0 && v < static_cast<int>(Views().size()) ? &Views()[v] : nullptr;
}

void TMDIChild::FormDisplay() {
    const TView* view = CurrentView();
    if (!view) return;
    const GridMetrics m = ui_.Grid->applyFontMetrics();
    std::vector<GridColumn> columns;
    for (const TViewItem& item : view->Items)
        columns.push_back({QString::fromStdString(item.Title), item.Width * m.Unit, item.Column,
                           Defs().ClassDef.IsNumeric(item.Column)});
    ui_.Grid->setColumns(columns);
}

void TMDIChild::SetTabs() {
    TSheetNode* node = SelectedNode();
    TData* sheet = node ? node->Data() : nullptr;
    if (!sheet) return;
    ui_.pnlTitle->setVisible(TreeClassIndex(sheet) == 0);
    std::vector<int> list = ViewsForSheet(Views(), TreeClassIndex(sheet), SheetLevel(sheet));
    if (list == nav_.TabViews) return;
    // None applying offers all of them.
    if (list.empty())
        for (int i = 0; i < static_cast<int>(Views().size()); ++i) list.push_back(i);
    nav_.TabViews = list;
    ui_.TabSet1->blockSignals(true);
    while (ui_.TabSet1->count() > 0) ui_.TabSet1->removeTab(0);
    for (int v : nav_.TabViews) ui_.TabSet1->addTab(QString::fromStdString(Views()[v].Name));
    ui_.TabSet1->setCurrentIndex(nav_.TabViews.empty() ? -1 : 0);
    ui_.TabSet1->blockSignals(false);
    nav_.ViewIndex = 0;
    FormDisplay();
}


void TMDIChild::SetMenuItems() {
    TSheetNode* node = SelectedNode();
    TData* sheet = node ? node->Data() : nullptr;
    if (!sheet) return;
    for (const char* m : {"RowIns1", "RowIns2", "KN2", "KN3", "K1", "N15", "N16"})
        for (QAction* a : TemplateItems(QString::fromLatin1(m))) a->setVisible(false);
    auto show = [this](std::initializer_list<const char*> menus, const std::vector<int>& kinds) {
        for (const char* m : menus) {
            const QList<QAction*> items = TemplateItems(QString::fromLatin1(m));
            for (int i : kinds)
                if (QAction* a = items.value(i)) a->setVisible(true);
        }
    };
    const std::vector<int> rows = OfferedRowTemplates(Defs(), sheet);
    show({"RowIns1", "RowIns2"}, rows);
    RowItems = rows.empty() ? std::vector<int>{commands_.DefaultRowTemplate()} : rows;
    show({"KN2", "KN3", "N16"}, LowerSheetTemplates(Defs(), sheet));
    show({"K1", "N15"}, OwnSheetTemplates(Defs(), sheet));
}

FocusRole TMDIChild::FocusRoleOf(const QWidget* w) const {
    if (!w || !isAncestorOf(w)) return FocusRole::None;
    if (w == ui_.edtInp) return FocusRole::CellEditor;
    if (w == ui_.edtFInp) return FocusRole::SummaryField;
    if (w == ui_.edtTInp) return FocusRole::TitleField;
    if (w == ui_.Grid || ui_.Grid->isAncestorOf(w)) return FocusRole::Grid;
    if (w == ui_.Outline1 || ui_.Outline1->isAncestorOf(w)) return FocusRole::Tree;
    return FocusRole::Other;
}

GridRowRef TMDIChild::GetData(int row) const {
    if (FocusRoleOf(QApplication::focusWidget()) == FocusRole::SummaryField) return {SummarySheet(), false};
    return ui_.Grid->recordAt(row);
}

TData* TMDIChild::GetData2() const {
    switch (FocusRoleOf(QApplication::focusWidget())) {
    case FocusRole::SummaryField: return SummarySheet();
    case FocusRole::TitleField: return SelectedSheet();
    default: return nullptr;
    }
}

void TMDIChild::DescribeState(CommandState& s) const {
    s.Target = commands_.Target();
    s.EditorOpen = EditorOpen();
    s.SheetPage = ui_.tabHead->currentIndex() == ui_.tabHead->count() - 1;
    s.TreeShown = !ui_.pnlTree->isHidden();
    s.CanRedo = Journal().CanRedo();
}

void TMDIChild::UpdateCommands() {
    if (!closed_) frame_.Commands().UpdateState();
}

void TMDIChild::ApplyResult(const EditResult& r) {
    doc_.Apply(r);
    if (r.TreeChanged) ui_.Outline1->UpdateImages();
    if (r.Show && NodeOf(r.Show)) nav_.SelectSheet(r.Show);
    const bool rows = !r.Added.empty() || !r.Removed.empty() || r.TreeChanged;
    if (rows) ui_.Grid->refresh();
    if (r.GridRow > 0) {
        ui_.Grid->setCurrentCell(std::max(SheetGrid::FixedCols, ui_.Grid->currentCell().x()), r.GridRow);
        // A row the band of total rows would cover is scrolled to just above it.
        const TData* sheet = ui_.Grid->sheet();
        const int totals = sheet ? CountList(sheet->TotalRows) : 0;
        const int v = ui_.Grid->visibleRowCount();
        if (v > totals && GridRowInBand(r.GridRow, ui_.Grid->topRow(), v, totals))
            ui_.Grid->setTopRow(r.GridRow - (v - totals) + 1);
    }
    if (r.KeepFieldText) {
        // The forms would put the stored values back over the editor's text.
    } else if (r.Recalculated) {
        values_.RefreshAfterCalc();
    } else if (!r.Changed.empty()) {
        // The forms show the summary sheet's and the selected sheet's cells.
        const TData* summary = SummarySheet();
        const TData* selected = SelectedSheet();
        for (const TData* p : r.Changed)
            if (p == summary || p == selected) {
                values_.RecalcForm();
                break;
            }
    }
    if (rows || r.Recalculated || !r.Changed.empty()) ui_.Grid->repaintBody();
    if (r.ShownSheetChanged) nav_.ViewRefresh(SelectedNode());
    if (!r.Message.empty())
        ShowMessage(this, ToQString(r.Message),
                    r.Icon == MessageIcon::Error ? MsgIcon::Error : MsgIcon::Information);
    // After the message: its closing hands the keyboard back to its parent,
    // which may be a dialog on top (a search dialog) rather than this window.
    switch (r.Focus) {
    case FocusBack::Keep: break;
    case FocusBack::Grid:
        ui_.Grid->setFocus(Qt::OtherFocusReason);
        mouse_.State = 0;
        break;
    case FocusBack::SheetPage: FocusGrid(); break;
    }
    if (r.Beep) QApplication::beep();
    // The message panel speaks of the current cell's value.
    if (r.ChangedAnything()) values_.SetStatus();
    UpdateCommands();
}

void TMDIChild::FormActivate() {
    // The tool bar follows the active window: its commands and their checks.
    UpdateCommands();
    values_.Bind();
}

}  // namespace tavix
