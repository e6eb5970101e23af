/*
 * Shows a reference's entries in a floating table under a line edit and writes the chosen one back
 * into it. Both public open calls go through Open, which closes the list already there, reads the
 * data and builds the window. The current list is kept in one shared pointer, so opening, looking
 * up and closing all concern the same window. Double click and Enter end in DblClick, while Esc
 * and a press outside end in CloseFromOutside; each of these paths closes through Destroy.
 */
#include "reference/popupgrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

#include <cstdlib>

namespace tavix {

// Holds only a reference to the grid's layout_, so it can be used only while that grid's layout
// exists, and layout_ must be initialised before the model is made.
class TPopupModel : public QAbstractTableModel {
public:
    TPopupModel(const DropDownLayout& layout, QObject* parent) : QAbstractTableModel(parent), layout_(layout) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : layout_.RowCount; }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : layout_.ColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        if (role == Qt::DisplayRole) return layout_.Cell(index.row(), index.column());
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return {};
    }

private:
    const DropDownLayout& layout_;
};

namespace {

// A QPointer turns null by itself when the list is deleted along with its owner, so Current never
// returns a deleted list.
QPointer<TPopupGrid>& TheList() {
    static QPointer<TPopupGrid> list;
    return list;
}

}  // namespace

TPopupGrid::TPopupGrid(DropDownLayout layout, int rowHeight, QLineEdit* editor, QWidget* owner)
    : QTableView(owner), layout_(std::move(layout)), editor_(editor) {
    // A top-level tool window with a thin border that never takes the focus.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("TPopupGrid"));
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    // Painted as the focused grid: the selection keeps its active colours.
    QPalette p = palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        p.setColor(QPalette::Inactive, role, p.color(QPalette::Active, role));
    setPalette(p);

    model_ = new TPopupModel(layout_, this);
    setModel(model_);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setShowGrid(true);
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    const int unit = CharUnit();
    // Columns of 10 and 20 characters at 8 pixels each give 80 + 160 = 240, plus the frame on both
    // sides. The scroll bar's width is added only above ten rows, and the window is ten rows high
    // even when there are fewer.
    int width = 2 * frameWidth();
    for (int c = 0; c < layout_.ColumnCount; ++c) {
        setColumnWidth(c, layout_.WidthUnits[c] * unit);
        width += layout_.WidthUnits[c] * unit;
    }
    const int visibleRows = 10;
    if (layout_.RowCount > visibleRows) width += verticalScrollBar()->sizeHint().width();
    resize(std::max(width, 4 * unit), visibleRows * rowHeight + 2 * frameWidth());
    // The first cell is made current so that Enter has an entry to choose before any arrow key is
    // pressed.
    if (layout_.RowCount > 0 && layout_.ColumnCount > 0) setCurrentIndex(model_->index(0, 0));
}

// A 12 pixel font gives 8; the lower bound of 1 keeps tiny fonts from producing zero or negative
// widths.
int TPopupGrid::CharUnit() const { return std::max(1, std::abs(QFontInfo(font()).pixelSize()) - 4); }

TPopupGrid* TPopupGrid::Open(const QSqlDatabase& db, const TClass& column, DropDownOwner kind, const QPoint& at,
                             int rowHeight, QLineEdit* editor, QWidget* owner, const MessageSink& messages) {
    // The old list goes before the query runs, so after a failure no list is open at all.
    CloseCurrent();
    DropDownData data;
    QString error;
    if (!ReadDropDown(db, QString::fromStdString(column.Reference), data, &error)) {
        if (messages) messages(MsgIcon::Error, error);
        return nullptr;
    }
    auto* list = new TPopupGrid(LayoutDropDown(column.Cols, data, kind), std::max(rowHeight, 1), editor, owner);
    list->move(at);
    TheList() = list;
    list->show();
    return list;
}

TPopupGrid* TPopupGrid::OpenForCell(const QSqlDatabase& db, const TClass& column, const QPoint& anchor, int rowHeight,
                                    QLineEdit* editor, QWidget* owner, const MessageSink& messages) {
    return Open(db, column, DropDownOwner::Cell, anchor, rowHeight, editor, owner, messages);
}

TPopupGrid* TPopupGrid::OpenForField(const QSqlDatabase& db, const TClass& column, int rowHeight, QLineEdit* editor,
                                     QWidget* owner, const MessageSink& messages) {
    const QPoint anchor = editor ? editor->mapToGlobal(QPoint(0, editor->height())) : QPoint();
    // For an editor whose bottom-left corner is at (100, 50) on the screen, the list starts at
    // (99, 51).
    return Open(db, column, DropDownOwner::SummaryField, anchor + QPoint(-1, 1), rowHeight, editor, owner, messages);
}

TPopupGrid* TPopupGrid::Current() { return TheList(); }

void TPopupGrid::CloseCurrent() {
    if (TPopupGrid* list = TheList()) list->Destroy();
}

// Often called from the list's own event handlers, so deletion waits for the event loop. Until
// then the hidden state tells mousePressEvent and DblClick that the list is closed.
void TPopupGrid::Destroy() {
    if (TheList() == this) TheList() = nullptr;
    hide();
    deleteLater();
}

void TPopupGrid::CloseFromOutside() {
    // An editor the press has closed (moved out of its window) keeps no
    // claim to the focus: it stays where the press put it.
    QWidget* area = editor_ ? editor_->parentWidget() : nullptr;
    // Both rectangles are in the parent's coordinates: an editor 80 wide moved to x = -200 no
    // longer meets the parent's area and gets no focus.
    if (editor_ && editor_->isVisible() && (!area || area->rect().intersects(editor_->geometry())))
        editor_->setFocus();
    Destroy();
}

bool TPopupGrid::event(QEvent* event) {
    // A scroll area leaves presses on itself to its viewport; the press an
    // editor passes on when it loses the focus is addressed to the list.
    if (event->type() == QEvent::MouseButtonPress) {
        mousePressEvent(static_cast<QMouseEvent*>(event));
        return true;
    }
    return QTableView::event(event);
}

void TPopupGrid::mousePressEvent(QMouseEvent* event) {
    // A press handed on after the list was closed finds nothing to do.
    if (!isVisible()) return;
    // Compared in screen coordinates, since a press handed over by the editor may lie anywhere on
    // the screen.
    const QRect screen(mapToGlobal(QPoint(0, 0)), size());
    if (!screen.contains(event->globalPosition().toPoint())) {
        // The press the editor passes on when a click elsewhere takes its focus.
        CloseFromOutside();
        return;
    }
    QTableView::mousePressEvent(event);
}

void TPopupGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class handles the click first, because DblClick may hide the list and schedule its
    // deletion.
    QTableView::mouseDoubleClickEvent(event);
    DblClick();
}

void TPopupGrid::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        DblClick();
        return;
    case Qt::Key_Escape:
        event->accept();
        CloseFromOutside();
        return;
    default: QTableView::keyPressEvent(event);
    }
}

// Takes the current cell, which serves the mouse and the Enter key alike. If the editor is gone or
// hidden, the list closes without writing anything.
void TPopupGrid::DblClick() {
    const QModelIndex at = currentIndex();
    if (editor_ && editor_->isVisible() && at.isValid()) {
        // setText clears the modified flag, so the flag has to be set after it.
        editor_->setText(layout_.Cell(at.row(), at.column()));
        // Chosen counts as typed: the field editors store only what was changed.
        editor_->setModified(true);
        editor_->setFocus();
        editor_->selectAll();
    }
    // Moving the focus to the editor can run handlers that close the list; it is then already
    // hidden and is not destroyed a second time.
    if (isVisible()) Destroy();
}

}  // namespace tavix
