/*
 * Builds a modal dialog that starts a new document, either blank or from an .rst template file in
 * a given folder. The constructor sets up two tabs, each with one item model shown by an icon view
 * and a report view that share a selection, so switching views keeps the chosen row. Prepare must
 * run before each showing, because it alone fills the lists and resets the view style and the
 * request left by the last use. OK and a double click both end in ChooseStandard or
 * ChooseTemplate, which record the request and accept the dialog.
 */
#include "shell/newdoc.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "document/docnames.h"

namespace tavix {

namespace {

// Report-style columns: widths in pixels; the size column is right-aligned.
constexpr int ColumnWidths[] = {120, 70, 90, 110};
constexpr int SizeColumn = 1;

// The column decides the alignment only; where the cell lands depends on its position in the list
// given to appendRow.
QStandardItem* SubItem(const QString& text, int column) {
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    if (column == SizeColumn) item->setData(int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
    return item;
}

}  // namespace

// Both views are children of the page and read the same model, so a row added once appears in
// each. The page takes tabs_ as its parent, so tabs_ must exist before the first call.
TNewDoc::List TNewDoc::MakeList(const QStringList& captions) {
    List l;
    l.model = new QStandardItemModel(0, static_cast<int>(captions.size()), this);
    l.model->setHorizontalHeaderLabels(captions);
    l.model->setHeaderData(SizeColumn, Qt::Horizontal, int(Qt::AlignRight | Qt::AlignVCenter),
                           Qt::TextAlignmentRole);
    l.page = new QStackedWidget(tabs_);
    l.icons = new QListView(l.page);
    l.icons->setModel(l.model);
    l.icons->setMovement(QListView::Static);
    l.icons->setResizeMode(QListView::Adjust);
    l.report = new QTreeView(l.page);
    l.report->setModel(l.model);
    // setSelectionModel does not delete the selection model that setModel made for the view, so
    // that one is kept here and deleted after the swap. The swap must follow both setModel calls,
    // since setModel installs a new selection model.
    QItemSelectionModel* own = l.report->selectionModel();
    l.report->setSelectionModel(l.icons->selectionModel());  // one selection, two views
    delete own;
    l.report->setRootIsDecorated(false);
    l.report->setItemsExpandable(false);
    l.report->setUniformRowHeights(true);
    l.report->setSelectionBehavior(QAbstractItemView::SelectRows);
    // ColumnWidths is indexed by column, so a list may have at most four captions.
    for (int c = 0; c < static_cast<int>(captions.size()); ++c) l.report->header()->resizeSection(c, ColumnWidths[c]);
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(l.icons), static_cast<QAbstractItemView*>(l.report)}) {
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        l.page->addWidget(v);
    }
    return l;
}

TNewDoc::TNewDoc(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("新規作成"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    tabs_ = new QTabWidget(this);
    lists_[0] = MakeList({QStringLiteral("名前"), QStringLiteral("ｻｲｽﾞ"), QStringLiteral("ﾌｧｲﾙの種類"),
                          QStringLiteral("更新日時")});
    lists_[1] = MakeList({QStringLiteral("名前"), QStringLiteral("サイズ"), QStringLiteral("ファイルの種類"),
                          QStringLiteral("更新日時")});
    tabs_->addTab(lists_[0].page, QStringLiteral("標準"));
    tabs_->addTab(lists_[1].page, QStringLiteral("テンプレート"));
    top->addWidget(tabs_, 3);
    auto* side = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    viewButtons_ = new QButtonGroup(this);
    viewButtons_->setExclusive(true);
    const char* captions[] = {"一覧", "詳細", "大きいｱｲｺﾝ", "小さいｱｲｺﾝ"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(captions[i]));
        b->setCheckable(true);
        b->setAutoRaise(true);
        // The button's id is the style number that SetListStyle and viewButton work with; the
        // hidden button 1 keeps its id so that 2 and 3 still mean the icon styles.
        viewButtons_->addButton(b, i);
        buttons->addWidget(b);
        if (i == 1) b->hide();  // report style is not offered
    }
    connect(viewButtons_, &QButtonGroup::idClicked, this, &TNewDoc::SetListStyle);
    side->addLayout(buttons);
    auto* preview = new QGroupBox(QStringLiteral("プレビュー"), this);
    preview->setMinimumSize(140, 140);
    side->addWidget(preview, 1);
    top->addLayout(side, 1);
    layout->addLayout(top);
    auto* box = new QDialogButtonBox(this);
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    // OK goes through btnOkClick instead of straight to accept, so that it can refuse to close the
    // dialog.
    connect(ok, &QPushButton::clicked, this, &TNewDoc::btnOkClick);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    for (int l = 0; l < 2; ++l) {
        for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(lists_[l].icons),
                                     static_cast<QAbstractItemView*>(lists_[l].report)}) {
            // The report view reports the cell that was hit, which may be in any column, so the
            // test looks at column 0 of its row. A double click on a row that is not selected does
            // nothing.
            connect(v, &QAbstractItemView::doubleClicked, this, [this, l, v](const QModelIndex& index) {
                if (!index.isValid() || !v->selectionModel()->isSelected(index.siblingAtColumn(0))) return;
                if (l == 0) ChooseStandard();
                else ChooseTemplate();
            });
        }
    }
    resize(520, 320);
}

QToolButton* TNewDoc::viewButton(int i) const { return qobject_cast<QToolButton*>(viewButtons_->button(i)); }

QAbstractItemView* TNewDoc::ShownView(int list) const {
    return qobject_cast<QAbstractItemView*>(lists_[list].page->currentWidget());
}

// Applies the style to both tabs, so they look alike when the user changes tabs.
void TNewDoc::SetListStyle(int button) {
    for (List& l : lists_) {
        if (button == 1) {
            l.page->setCurrentWidget(l.report);
            continue;
        }
        l.page->setCurrentWidget(l.icons);
        QListView* v = l.icons;
        const bool large = button == 2;
        v->setViewMode(large ? QListView::IconMode : QListView::ListMode);
        v->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
        // An empty grid size switches the fixed grid off, and items then take their own size.
        v->setGridSize(large ? QSize(96, 64) : QSize());
        // List mode does not wrap by default, which would leave a single column or row.
        v->setWrapping(true);
        // 一覧 fills columns top to bottom; small icons fill rows left to right.
        v->setFlow(button == 0 ? QListView::TopToBottom : QListView::LeftToRight);
    }
}

void TNewDoc::Prepare(const QString& templateFolder) {
    folder_ = templateFolder;
    requestKind_ = 0;
    requestTemplate_.clear();
    tabs_->setCurrentIndex(0);
    viewButton(2)->setChecked(true);
    // idClicked is emitted for user clicks only, so checking the button above does not apply the
    // style.
    SetListStyle(2);
    for (List& l : lists_) l.model->setRowCount(0);
    auto* blank = new QStandardItem(style()->standardIcon(QStyle::SP_FileIcon), QStringLiteral("新しいﾄﾞｷｭﾒﾝﾄ"));
    blank->setEditable(false);
    // The row has three items for four columns; the date cell stays empty.
    lists_[0].model->appendRow({blank, SubItem(QString(), 1), SubItem(QString(), 2)});

    // A missing folder or a template that cannot be opened ends the listing
    // there, and no template gets selected. The blank document stays selected
    // all the same, so that OK still makes one in an installation without
    // templates.
    QDir dir(templateFolder);
    bool failed = !dir.exists();
    if (!failed) {
        QFileInfoList files = dir.entryInfoList({QStringLiteral("*.rst")}, QDir::Files | QDir::System,
                                                QDir::Name | QDir::IgnoreCase);
        const QIcon tmplIcon = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
        const QLocale locale = QLocale::system();
        for (const QFileInfo& fi : files) {
            // The glob is case-blind on some systems; the kind rule is not.
            if (!fi.fileName().endsWith(QLatin1String(".rst"))) continue;
            // The file is opened to prove it readable, and closes when it goes out of scope. If
            // the third of five templates fails, the first two stay listed but none is selected.
            QFile file(fi.filePath());
            if (!file.open(QIODevice::ReadOnly)) {
                failed = true;
                break;
            }
            const qint64 size = file.size();
            auto* item = new QStandardItem(tmplIcon, DocNameOf(fi.fileName()));
            item->setEditable(false);
            // The exact byte count stays with the item, beside the formatted text of the size
            // column.
            item->setData(size, Qt::UserRole);
            QDateTime modified = fi.lastModified();
            QString when = modified.isValid() ? locale.toString(modified.date(), QLocale::ShortFormat) +
                                                    QLatin1Char(' ') +
                                                    locale.toString(modified.time(), QLocale::LongFormat)
                                              : QString();
            lists_[1].model->appendRow(
                {item, SubItem(SizeText(size), 1), SubItem(QStringLiteral("QXD ﾌｧｲﾙ"), 2), SubItem(when, 3)});
        }
    }
    for (List& l : lists_) {
        // An empty list is skipped because it has no first row to select; the blank document's
        // list is exempt from the failure test.
        if ((failed && &l != &lists_[0]) || l.model->rowCount() == 0) continue;
        l.icons->selectionModel()->setCurrentIndex(l.model->index(0, 0), QItemSelectionModel::ClearAndSelect |
                                                                             QItemSelectionModel::Rows);
    }
    standardList()->setFocus();
}

// A view can have a current item that is not selected, for example after it merely gained focus,
// so both are checked.
bool TNewDoc::HasSelection(int list) const {
    const QItemSelectionModel* sel = lists_[list].icons->selectionModel();
    const QModelIndex current = sel->currentIndex();
    return current.isValid() && sel->isSelected(current.siblingAtColumn(0));
}

// Both choices leave the kind at 0; an empty template path is what marks a blank document.
void TNewDoc::ChooseStandard() {
    requestKind_ = 0;
    requestTemplate_.clear();
    accept();
}

void TNewDoc::ChooseTemplate() {
    const QModelIndex current = lists_[1].icons->selectionModel()->currentIndex();
    if (!current.isValid()) return;
    requestKind_ = 0;
    // The path is rebuilt from the shown name, so column 0 must hold the file name without its
    // suffix: folder "forms" and text "letter" give "forms/letter.rst".
    requestTemplate_ = folder_ + QLatin1Char('/') + lists_[1].model->item(current.row(), 0)->text() +
                       QStringLiteral(".rst");
    accept();
}

// The tab index doubles as the index into lists_, so the tabs must be added in that order.
void TNewDoc::btnOkClick() {
    // With nothing selected on the shown page the dialog stays open.
    const int list = tabs_->currentIndex() == 0 ? 0 : 1;
    if (!HasSelection(list)) return;
    if (list == 0) ChooseStandard();
    else ChooseTemplate();
}

}  // namespace tavix
