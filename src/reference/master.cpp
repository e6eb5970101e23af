/*
 * Shows the reference groups as a tree and the records of a group's query in a grid, and hands the
 * current record on by double click, Enter or drag. Tree items carry the group's id, query, filter
 * value and filter column; trvFilterChange copies the last three into members, and BookmarkSet
 * runs the query they describe. While FormInit rebuilds the tree, ready_ is false and changes of
 * the current item start no query. Double click and Enter go through InsertSelected to the target,
 * drags through the event filter.
 */
#include "reference/master.h"

#include <QApplication>
#include <QDrag>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdlib>

#include "definitions/database.h"
#include "definitions/enginetext.h"
#include "definitions/sysfilter.h"
#include "reference/dragpayload.h"
#include "reference/waitcursor.h"

namespace tavix {

namespace {

// The status line is named for a screen reader even while it says nothing.
void ShowStatus(QLabel* line, const QString& text) {
    line->setText(text);
    line->setAccessibleName(text.isEmpty() ? QStringLiteral("状態") : QStringLiteral("状態: ") + text);
}

// Data slots of a tree item: SetTreeData writes them and RefOf reads them back. The caption is the
// item's own text.
enum Roles { IdRole = Qt::UserRole, QueryRole, ValueRole, ColumnRole };

// Image 0 for a node, image 1 while it is selected.
QIcon GroupIcon(const QStyle* style) {
    QIcon icon;
    icon.addPixmap(style->standardIcon(QStyle::SP_DirClosedIcon).pixmap(16), QIcon::Normal);
    icon.addPixmap(style->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16), QIcon::Selected);
    return icon;
}

}  // namespace

TMaster::TMaster(TDBConnection& db, QWidget* parent)
    : QWidget(parent, Qt::Tool), db_(db) {
    setWindowTitle(QStringLiteral("テーブル参照"));
    setObjectName(QStringLiteral("TMaster"));

    trvFilter = new QTreeWidget(this);
    trvFilter->setAccessibleName(QStringLiteral("グループ"));
    trvFilter->setObjectName(QStringLiteral("trvFilter"));
    trvFilter->setHeaderHidden(true);
    trvFilter->setColumnCount(1);
    trvFilter->setEditTriggers(QAbstractItemView::NoEditTriggers);

    model_ = new TMasterModel(this);
    grdMaster = new QTableView(this);
    grdMaster->setObjectName(QStringLiteral("grdMaster"));
    grdMaster->setAccessibleName(QStringLiteral("レコード"));
    grdMaster->setModel(model_);
    grdMaster->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdMaster->setSelectionMode(QAbstractItemView::SingleSelection);
    grdMaster->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdMaster->setWordWrap(false);
    // Tab has to leave the grid for the button instead of stepping through the cells.
    grdMaster->setTabKeyNavigation(false);
    grdMaster->verticalHeader()->hide();
    grdMaster->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grdMaster->horizontalHeader()->setHighlightSections(false);
    grdMaster->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Both filters are needed: key presses arrive at the grid itself, mouse events at its
    // viewport.
    grdMaster->installEventFilter(this);
    grdMaster->viewport()->installEventFilter(this);

    // Row height and column unit follow the font. With 16 pixels rows are 20 high and unit_ is 12;
    // the lower bound keeps unit_ at 1 or more for a tiny font.
    const int h = std::abs(QFontInfo(grdMaster->font()).pixelSize());
    unit_ = std::max(1, h - 4);
    grdMaster->verticalHeader()->setMinimumSectionSize(1);
    grdMaster->verticalHeader()->setDefaultSectionSize(h + 4);
    grdMaster->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    btnClose = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Tab: the groups, their records, 閉じる, and round to the groups again.
    setTabOrder(trvFilter, grdMaster);
    setTabOrder(grdMaster, btnClose);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setFrameShape(QFrame::Panel);
    lblStatus->setFrameShadow(QFrame::Sunken);
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ShowStatus(lblStatus, QString());

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(trvFilter);
    split->addWidget(grdMaster);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 560});
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblStatus, 1);
    bottom->addWidget(btnClose);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(4, 4, 4, 4);
    box->addWidget(split, 1);
    box->addLayout(bottom);
    resize(900, 420);

    // Clearing and refilling the tree raises this signal too; ready_ keeps those changes from
    // running queries.
    connect(trvFilter, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (ready_) trvFilterChange(current);
    });
    // The first node is current before the grid shows anything: a click or
    // Enter on it must still show its records, or a tree of one group never
    // would.
    const auto showCurrent = [this](QTreeWidgetItem* item) {
        // When a click changes the current item, the signal above has already made it shown_, so
        // this does not run the same query twice.
        if (ready_ && item && item == trvFilter->currentItem() && item != shown_) trvFilterChange(item);
    };
    connect(trvFilter, &QTreeWidget::itemClicked, this, showCurrent);
    connect(trvFilter, &QTreeWidget::itemActivated, this, showCurrent);
    connect(trvFilter, &QTreeWidget::itemExpanded, this, &TMaster::trvFilterExpanding);
    connect(grdMaster, &QTableView::doubleClicked, this, &TMaster::grdMasterDblClick);
    connect(btnClose, &QPushButton::clicked, this, &TMaster::btnCloseClick);

    FormInit();
}

TMaster::~TMaster() { CloseQuery(); }

// Filled by position: id, query, caption, filter value, filter column. A null item gives an empty
// reference.
TRefClass TMaster::RefOf(const QTreeWidgetItem* item) {
    if (!item) return {};
    return {item->data(0, IdRole).toInt(), item->data(0, QueryRole).toString(), item->text(0),
            item->data(0, ValueRole).toString(), item->data(0, ColumnRole).toString()};
}

// Adds the children of node, or the top level when node is null. A node that has children is
// skipped, so expanding it again neither repeats the query nor doubles the entries.
void TMaster::SetTreeData(QTreeWidgetItem* node) {
    if (node && node->childCount() > 0) return;
    if (!db_.IsUserDbOpen()) return;
    TSysFilter groups(db_.UserDb());
    std::vector<TGroupRow> rows;
    // The top level is stored under parent id 0.
    if (!groups.Children(node ? RefOf(node).Id : 0, rows)) {
        ShowStatus(lblStatus, groups.LastError());
        return;
    }
    const QIcon icon = GroupIcon(style());
    for (const TGroupRow& r : rows) {
        // An item made with a parent is appended to it at once and is owned by it.
        auto* item = node ? new QTreeWidgetItem(node) : new QTreeWidgetItem(trvFilter);
        item->setText(0, r.GroupName);
        item->setIcon(0, icon);
        item->setData(0, IdRole, r.Id);
        item->setData(0, QueryRole, r.QueryString);
        item->setData(0, ValueRole, r.Value);
        item->setData(0, ColumnRole, r.FieldName);
    }
}

// Resets everything before it loads, so it can also be run on a filled window. shown_ is cleared
// before the tree deletes its items, or it would point at a deleted one.
void TMaster::FormInit() {
    ready_ = false;
    shown_ = nullptr;
    CloseQuery();
    // With the query text empty, the BookmarkSet below runs no query: the grid stays empty until
    // the user picks a group.
    edtTable_.clear();
    edtFilter_.clear();
    edtFields_.clear();
    ShowStatus(lblStatus, QString());
    trvFilter->clear();
    QTreeWidgetItem* first = nullptr;
    {
        WaitCursor wait;
        SetTreeData(nullptr);
        first = trvFilter->topLevelItem(0);
        if (first) trvFilter->setCurrentItem(first);
        // One level ahead, so that the nodes show whether they can expand.
        for (int i = 0; i < trvFilter->topLevelItemCount(); ++i) SetTreeData(trvFilter->topLevelItem(i));
    }
    if (first) {
        trvFilter->scrollToItem(first);
        trvFilter->setCurrentItem(first);
        // itemExpanded is not held back by ready_, so expanding the first node also loads the
        // level below its children.
        first->setExpanded(true);
    }
    BookmarkSet();
    ready_ = true;
}

// The children of node are loaded already; this reads one level further, so that they show whether
// they can expand in turn.
void TMaster::trvFilterExpanding(QTreeWidgetItem* node) {
    if (!node) return;
    WaitCursor wait;
    for (int i = 0; i < node->childCount(); ++i) SetTreeData(node->child(i));
}

// BookmarkSet reads the three members, not the item, so they must be set before it is called.
void TMaster::trvFilterChange(QTreeWidgetItem* current) {
    if (!current) return;
    shown_ = current;
    const TRefClass ref = RefOf(current);
    edtTable_ = ref.QueryText;
    edtFilter_ = ref.FilterValue;
    edtFields_ = ref.FilterColumn;
    BookmarkSet();
}

void TMaster::CloseQuery() { model_->Close(); }

// The old query is closed before anything else, so no records of the previous group remain
// whichever way this returns. A blank query text or a closed database leaves the grid empty
// without a message.
void TMaster::BookmarkSet() {
    ShowStatus(lblStatus, QString());
    CloseQuery();
    if (edtTable_.trimmed().isEmpty() || !db_.IsUserDbOpen()) return;
    WaitCursor wait;
    const QSqlDatabase db = db_.UserDb();
    QString error;
    // A query that cannot run leaves the grid empty; the line below says why.
    if (!model_->Open(db, BookmarkStatement(db, edtTable_, edtFilter_, edtFields_), unit_, &error)) {
        ShowStatus(lblStatus, error);
        return;
    }
    // The columns are known only once the query is open, so the widths are set anew each time.
    const auto& cols = model_->Descriptors();
    for (int i = 0; i < static_cast<int>(cols.size()); ++i) grdMaster->setColumnWidth(i, cols[i].Width);
}

// Gives -1 when there is no current cell. SelectedRecord hands that to the model, and its callers
// take an empty record to mean that there is nothing to pass on.
int TMaster::SelectedRow() const {
    const QModelIndex i = grdMaster->currentIndex();
    return i.isValid() ? i.row() : -1;
}

MasterRecord TMaster::SelectedRecord() const { return model_->Record(SelectedRow()); }

QString TMaster::StatusText() const { return lblStatus->text(); }

void TMaster::InsertSelected() {
    // The target is asked for at each use, so it is the one that applies at that moment. Both an
    // unset target_ and a null answer mean that nothing is inserted.
    ReferenceTarget* target = target_ ? target_() : nullptr;
    if (!target) return;
    MasterRecord record = SelectedRecord();
    if (record.empty()) return;
    target->InsertReferenceRows({std::move(record)});
}

void TMaster::grdMasterDblClick() { InsertSelected(); }

// True keeps the event from the grid. A left press on a record arms the drag, a release or double
// click disarms it, and a move starts it once the pointer is far enough away. With a drag distance
// of 10 and a press at (100, 50), a move to (104, 53) counts 7 and does nothing; (106, 55) counts
// 11 and starts the drag.
bool TMaster::grdMasterMouse(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(event);
        // indexAt takes viewport coordinates, which is what events of the viewport carry.
        dragArmed_ = m->button() == Qt::LeftButton && grdMaster->indexAt(m->position().toPoint()).isValid();
        dragFrom_ = m->position().toPoint();
        return false;  // the grid selects the pressed record
    }
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(event);
        if (!dragArmed_ || !(m->buttons() & Qt::LeftButton)) return false;
        // The selection stays on the pressed record while the button is held.
        if ((m->position().toPoint() - dragFrom_).manhattanLength() >= QApplication::startDragDistance()) {
            // Disarmed first, because the drag runs an event loop of its own and a move seen there
            // must not start a second one.
            dragArmed_ = false;
            grdMasterStartDrag();
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: dragArmed_ = false; return false;
    default: return false;
    }
}

// The press has already made its record the current one, so SelectedRecord gives the record being
// dragged.
void TMaster::grdMasterStartDrag() {
    MasterRecord record = SelectedRecord();
    if (record.empty()) return;
    // Other programs take the record as one line of its values.
    QStringList fields;
    // A null becomes an empty field, so that the later values keep their places: A, null, B gives
    // A, two tabs, B. This has to happen before the record is moved into the payload.
    for (const MasterValue& v : record) fields << (v.Null ? QString() : ToQString(v.Text));
    DragPayload payload;
    payload.Kind = DragKind::Master;
    payload.Record = std::move(record);
    auto* drag = new QDrag(grdMaster);
    drag->setMimeData(DragData(payload, fields.join(QLatin1Char('\t'))));
    // RunDrag also disposes of the drag, so it must not be used after this.
    RunDrag(*drag, Qt::CopyAction, Qt::CopyAction);
}

// The type is checked before each cast. Events not consumed here go on to the grid as usual.
bool TMaster::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    const bool mouse = t == QEvent::MouseButtonPress || t == QEvent::MouseMove || t == QEvent::MouseButtonRelease ||
                       t == QEvent::MouseButtonDblClick;
    if (mouse && watched == grdMaster->viewport() && grdMasterMouse(event)) return true;
    if (watched == grdMaster && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key, Key_Enter the one on the number pad.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            InsertSelected();
            return true;  // consumed: the grid does not move on
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Works out a position only on the first call; later calls leave the window where the user put it.
void TMaster::ShowWindow() {
    if (!placed_) {
        // Centred over the frame the first time, and wholly on its screen.
        placed_ = true;
        QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
        QScreen* screen = over && over->screen() ? over->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect avail = screen->availableGeometry();
            // The window manager's frame, as the frame window has it; a guess before that is known.
            QMargins deco(4, 28, 4, 4);
            // Until the window manager has added its frame, both rectangles are equal and the
            // guess stays. With the frame's left edge at 96 and the contents' at 100, the left
            // margin is 4.
            if (over && over->isVisible() && over->frameGeometry() != over->geometry())
                deco = QMargins(over->geometry().left() - over->frameGeometry().left(),
                                over->geometry().top() - over->frameGeometry().top(),
                                over->frameGeometry().right() - over->geometry().right(),
                                over->frameGeometry().bottom() - over->geometry().bottom());
            // The area the contents may cover, with space left for the frame. An available 1920 x
            // 1040 less the guessed margins gives 1912 x 1008, so the initial 900 x 420 is not
            // reduced.
            const QRect room = avail.marginsRemoved(deco);
            resize(size().boundedTo(room.size()));
            QRect r(QPoint(0, 0), size());
            r.moveCenter(over && over->isVisible() ? over->geometry().center() : room.center());
            // Top and left are corrected last, so they win if a minimum size keeps the window
            // larger than the room, and the title bar stays in reach.
            if (r.bottom() > room.bottom()) r.moveBottom(room.bottom());
            if (r.right() > room.right()) r.moveRight(room.right());
            if (r.top() < room.top()) r.moveTop(room.top());
            if (r.left() < room.left()) r.moveLeft(room.left());
            move(r.topLeft() - QPoint(deco.left(), deco.top()));  // a window's position is its frame's
        }
    }
    // For a window that is already open but covered, show changes nothing; the next two calls
    // bring it to the front and give it the keyboard.
    show();
    raise();
    activateWindow();
}

void TMaster::btnCloseClick() { close(); }

}  // namespace tavix
