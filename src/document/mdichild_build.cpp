// Building a document window's controls and reading its document into them.
#include "document/mdichild_build.h"

#include <QFrame>
#include <QKeyEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "definitions/enginetext.h"
#include "definitions/loader.h"
#include "document/inputedit.h"
#include "document/mdichild.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "document/summaryform.h"
#include "engine/sheetops.h"
#include "reference/waitcursor.h"

namespace tavix {

namespace {

void BlackText(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::Text, Qt::black);
    w->setPalette(pal);
}

}  // namespace

WindowBuilder::WindowBuilder(TMDIChild& window) : w_(window), ui_(window.ui_) {}

void WindowBuilder::BuildControls() {
    w_.setFont(WindowFont());
    BlackText(&w_);

    auto* outer = new QVBoxLayout(&w_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    ui_.tabHeadPanel = new QWidget(&w_);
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
    ui_.tabHeadPanel->installEventFilter(&w_);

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
    w_.editor_.Hide();
    BuildEditors();
    ui_.Grid->setCellEditor(ui_.edtInp, [w = &w_] { return w->EditorOpen(); });

    ui_.Grid->setChildNodeTest([](const TData* r) {
        const TSheetNode* n = NodeOf(r);
        return n && n->childCount() > 0;
    });

    ui_.Timer2 = new QTimer(&w_);
    ui_.Timer2->setInterval(100);
    ui_.Timer2->setSingleShot(true);
    QObject::connect(ui_.Timer2, &QTimer::timeout, &w_, [w = &w_] { w->values_.Timer2Timer(); });
    ui_.Timer2->start();  // FormInit runs its handler once, which stops it

    w_.nav_.Connect();
    TMDIChild* w = &w_;
    QObject::connect(ui_.Outline1, &QWidget::customContextMenuRequested, w, [w](const QPoint& pos) {
        w->menus_.PopupTree(w->ui_.Outline1->viewport()->mapToGlobal(pos));
    });
    QObject::connect(ui_.Grid, &SheetGrid::CurrentChanged, w, [w] {
        w->UpdateCommands();
        w->values_.SetStatus();
    });
}

bool WindowBuilder::FormInit() {
    WaitCursor wait;
    const DocumentRequest& request = w_.frame_.Request();
    const TDefinitionSet& set = *w_.ctx_.Defs;

    // Hidden items for every row and sheet kind; SetMenuItems shows the ones that apply.
    w_.menus_.AddTemplateItems();

    // What the frame asked for.
    w_.fileName_ = request.RequestFile;
    w_.doc_.Begin(request);
    // Another editor that has the file open is said before anything is read.
    if (!w_.disk_.TakeLock(&w_, w_.fileName_)) return false;

    // The summary form and the title panel with their editors.
    BuildSummaryForm();
    BuildTitlePanel();
    ConnectEditing();

    // The records: read from the file (or from its recovery copy), or made
    // new from the tree classes.
    const ReadResult read = w_.doc_.Read(request, set, w_.ctx_.Prompt);
    if (!read.ok) {
        // An abandoned template parameter has nothing to say.
        if (!read.error.empty()) ShowMessage(&w_, ToQString(read.error), MsgIcon::Error);
        return false;
    }
    // For instance where the complete copy of an interrupted save lies.
    if (!read.warning.empty()) ShowMessage(&w_, ToQString(read.warning), MsgIcon::Warning);

    // The tree: every top sheet and every record that owns rows (captions
    // found without climbing to the top for every node: deep trees stay linear).
    ui_.Outline1->blockSignals(true);
    for (const SheetTreeEntry& e : SheetTreeEntries(w_.Defs(), w_.doc_.Records))
        ui_.Outline1->AddSheetNode(NodeOf(e.Parent), e.Record, ToQString(e.Caption));
    ui_.Outline1->UpdateImages();
    ui_.Outline1->blockSignals(false);

    // First node selected and expanded; a tree of one node is hidden.
    if (TSheetNode* first = ui_.Outline1->TopNode(0)) {
        ui_.Outline1->setCurrentItem(first);
        first->setExpanded(true);
    }
    if (ui_.Outline1->NodeCount() < 2) w_.commands_.ToggleTree();

    // Linked rows find their targets.
    ResolveLinks(w_.doc_.Records);

    // The window menu lists document windows.
    w_.frame_.SetWindowMenuVisible(true);

    // Names, caption, Modified and the recovery copy it continues.
    w_.doc_.Finish(request);
    w_.disk_.Stamp(w_.doc_.SavePath);
    w_.setWindowTitle(w_.doc_.DocKind == 1 ? w_.doc_.DocName + QStringLiteral(".rst") : w_.doc_.DocName);

    // First view, summary page, editors on their first fields, values shown.
    w_.nav_.ViewIndex = 0;
    ui_.Notebook1->setCurrentIndex(0);
    if (ui_.edtTInp) ui_.edtTInp->setProperty("Tag", 0);
    if (ui_.edtFInp) ui_.edtFInp->setProperty("Tag", 0);
    w_.fields_.PlaceForm();
    w_.fields_.PlaceTitle();
    w_.values_.RecalcForm();
    w_.values_.Timer2Timer();

    w_.recovery_.Start();

    // Opened documents start on the sheet page.
    if (!w_.doc_.IsNew) {
        ui_.tabHead->blockSignals(true);
        ui_.tabHead->setCurrentIndex(ui_.tabHead->count() - 1);
        ui_.tabHead->blockSignals(false);
    }
    w_.nav_.tabHeadChange();

    // View tabs, menu items and the grid for the first sheet.
    w_.nav_.SetTabs();
    w_.menus_.SetMenuItems();
    w_.nav_.ViewRefresh(w_.SelectedNode());
    ui_.Grid->setCurrentCell(SheetGrid::FixedCols, SheetGrid::FixedRows);
    w_.nav_.LastVisibleRow = ui_.Grid->topRow() + ui_.Grid->visibleRowCount() - 1;
    return true;
}

void WindowBuilder::BuildSummaryForm() {
    LayoutExtent e = BuildLayoutControls(w_.ctx_.Defs->FormCtrls(), ui_.Notebase, QStringLiteral("edtFInp"), ui_.FormTexts,
                                         MaxFormTexts);
    ui_.formHasControls_ = e.Any;
    ui_.formTop_ = e.SmallestTop;
    ui_.formBottom_ = e.LargestBottom;
    for (TFieldText* t : ui_.FormTexts) t->setFont(WindowFont());
    ui_.FitFormFoot();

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
    const int sb = w_.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    ui_.pnlRef2->setFixedSize(sb, sb);
    ui_.btnRef2->setFixedSize(sb, sb);
    ui_.btnRef2->setArrowType(Qt::DownArrow);
    ui_.pnlRef2->hide();
}

void DocumentWidgets::FitFormFoot() {
    if (!formHasControls_) return;
    const int h = tabHeadPanel->height() - Notebook1->y() - (formBottom_ + formTop_ + 10);
    pnlFoot->setFixedHeight(std::max(0, h));
}

void WindowBuilder::BuildTitlePanel() {
    LayoutExtent e = BuildLayoutControls(w_.ctx_.Defs->TitleCtrls(), ui_.pnlTitle, QStringLiteral("edtTInp"), ui_.TitleTexts,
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

void WindowBuilder::BuildEditors() {
    ui_.pnlRef = new QFrame(ui_.pnlSheet);
    ui_.pnlRef->setObjectName("pnlRef");
    ui_.btnRef = new QToolButton(ui_.pnlRef);
    ui_.btnRef->setObjectName("btnRef");
    ui_.btnRef->setAccessibleName(QStringLiteral("一覧を開く"));
    const int sb = w_.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    ui_.pnlRef->setFixedSize(sb, sb);
    ui_.btnRef->setFixedSize(sb, sb);
    ui_.btnRef->setArrowType(Qt::DownArrow);
    ui_.pnlRef->hide();
}

void WindowBuilder::ConnectEditing() {
    w_.editor_.Connect();

    w_.fields_.Connect();

    ui_.Grid->setAttribute(Qt::WA_InputMethodEnabled, true);
    TMDIChild* w = &w_;
    ui_.Grid->setInputHook([w](QEvent* e) {
        if (e->type() == QEvent::KeyPress) return w->editor_.GridKeyDown(static_cast<QKeyEvent*>(e));
        return w->mouse_.Hook(e);
    });
    ui_.Grid->installEventFilter(w);
    w_.dropDowns_.Connect();
    w_.mouse_.Connect();
    w_.dragDrop_.Connect();
}

}  // namespace tavix
