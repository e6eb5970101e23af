#include "document/sheetgrid.h"

#include <algorithm>
#include <cstdlib>

#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>

#include "engine/numbertext.h"
#include "engine/record.h"
#include "document/wincolor.h"

namespace tavix {

namespace {

constexpr int SizingZone = 3;  // pixels either side of a header border

// Colour lines of grids: black around fixed cells, silver between others.
const QColor FixedLineColor(0, 0, 0);
const QColor LineColor(192, 192, 192);

void FillLine(QPainter& p, int x, int y, int w, int h, const QColor& c) {
    if (w > 0 && h > 0) p.fillRect(QRect(x, y, w, h), c);
}

void FrameRect(QPainter& p, const QRect& r, const QColor& c) {
    FillLine(p, r.left(), r.top(), r.width(), 1, c);
    FillLine(p, r.left(), r.bottom(), r.width(), 1, c);
    FillLine(p, r.left(), r.top(), 1, r.height(), c);
    FillLine(p, r.right(), r.top(), 1, r.height(), c);
}

QPixmap MakeRowImage(int index) {
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QColor ink(0, 0, 128), paper(255, 255, 255);
    auto page = [&](int x, int y, int w, int h) {
        p.fillRect(QRect(x, y, w, h), ink);
        p.fillRect(QRect(x + 1, y + 1, w - 2, h - 2), paper);
        for (int ly = y + 3; ly < y + h - 2; ly += 2) p.fillRect(QRect(x + 2, ly, w - 4, 1), ink);
    };
    switch (index) {
    case 4:  // a sheet that has sheets below it: stacked pages
        page(4, 0, 8, 9);
        page(0, 3, 8, 9);
        break;
    case 6:  // a sheet with no sheets below it: one page
        page(2, 0, 8, 12);
        break;
    case 7: {  // a linked row: a green arrow
        const QColor green(0, 128, 0);
        p.fillRect(QRect(1, 5, 6, 3), green);
        QPainterPath head;
        head.moveTo(6, 1);
        head.lineTo(11, 6.5);
        head.lineTo(6, 12);
        head.closeSubpath();
        p.fillPath(head, green);
        break;
    }
    default: break;
    }
    return pm;
}

}  // namespace

GridMetrics GridFontMetrics(const QFont& font, int scrollBarWidth) {
    GridMetrics m;
    const int h = std::abs(font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize());
    m.Unit = h - 4;
    m.RowHeight = std::max(h + 4, scrollBarWidth);
    m.RowNumberWidth = 2 * m.Unit + 8;
    return m;
}

SheetGrid::SheetGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    QFont f(QStringLiteral("ＭＳ ゴシック"));
    f.setPixelSize(13);
    setFont(f);
    widths_ = {0};
    titleShown_ = {false};
    applyFontMetrics();
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    updateScrollBars();
}

GridMetrics SheetGrid::applyFontMetrics() {
    GridMetrics m = GridFontMetrics(font(), style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
    rowHeight_ = m.RowHeight;
    widths_[0] = m.RowNumberWidth;
    updateScrollBars();
    viewport()->update();
    return m;
}

void SheetGrid::setSheet(TData* sheet) {
    sheet_ = sheet;
    refresh();
}

void SheetGrid::setColumns(const std::vector<GridColumn>& columns) {
    columns_ = columns;
    widths_.resize(1);
    titleShown_.resize(1);
    for (const GridColumn& c : columns_) {
        widths_.push_back(std::max(0, c.Width));
        titleShown_.push_back(c.Width > 0);
    }
    clampCells();
    updateScrollBars();
    viewport()->update();
}

int SheetGrid::catalogueColumn(int col) const {
    if (col < FixedCols || col > static_cast<int>(columns_.size())) return -1;
    return columns_[col - 1].Column;
}

void SheetGrid::setDefaultRowHeight(int height) {
    rowHeight_ = std::max(1, height);
    updateScrollBars();
    viewport()->update();
}

void SheetGrid::setColumnWidth(int col, int width) {
    if (col < 0 || col >= columnCount()) return;
    width = std::max(0, width);
    if (widths_[col] == width) return;
    widths_[col] = width;
    updateScrollBars();
    viewport()->update();
    emit ColumnWidthChanged(col, width);
}

int SheetGrid::columnWidth(int col) const {
    return col >= 0 && col < columnCount() ? widths_[col] : 0;
}

int SheetGrid::fitRows() const {
    // A row counts when its cell (not its line) ends inside the viewport.
    const int avail = viewport()->height() - (rowHeight_ + GridLineWidth);
    if (avail < rowHeight_) return 0;
    return (avail - rowHeight_) / (rowHeight_ + GridLineWidth) + 1;
}

int SheetGrid::visibleRowCount() const {
    return std::max(0, std::min(fitRows(), rowCount_ - top_));
}

int SheetGrid::bodyWidth() const { return viewport()->width() - (widths_[0] + GridLineWidth); }

int SheetGrid::visibleColCount() const {
    int n = 0, x = 0;
    for (int c = left_; c < columnCount(); ++c) {
        if (x + widths_[c] > bodyWidth()) break;
        x += widths_[c] + GridLineWidth;
        ++n;
    }
    return n;
}

int SheetGrid::maxTopRow() const { return std::max(FixedRows, rowCount_ - std::max(1, fitRows())); }

int SheetGrid::maxLeftCol() const {
    // The smallest left column from which every column to the right is fully shown.
    int x = 0, left = columnCount();
    for (int c = columnCount() - 1; c >= FixedCols; --c) {
        if (x + widths_[c] > bodyWidth() && left < columnCount()) break;
        x += widths_[c] + GridLineWidth;
        left = c;
    }
    return std::max(FixedCols, std::min(left, columnCount() - 1));
}

void SheetGrid::updateScrollBars() {
    syncingBars_ = true;
    top_ = std::clamp(top_, FixedRows, maxTopRow());
    left_ = std::clamp(left_, FixedCols, std::max(FixedCols, maxLeftCol()));
    QScrollBar* v = verticalScrollBar();
    v->setRange(FixedRows, maxTopRow());
    v->setPageStep(std::max(1, visibleRowCount()));
    v->setSingleStep(1);
    v->setValue(top_);
    QScrollBar* h = horizontalScrollBar();
    h->setRange(FixedCols, maxLeftCol());
    h->setPageStep(std::max(1, visibleColCount()));
    h->setSingleStep(1);
    h->setValue(left_);
    syncingBars_ = false;
}

void SheetGrid::scrollContentsBy(int, int) {
    if (syncingBars_) return;
    const int t = verticalScrollBar()->value(), l = horizontalScrollBar()->value();
    if (t == top_ && l == left_) return;
    top_ = t;
    left_ = l;
    viewport()->update();
    emit TopLeftChanged();
}

void SheetGrid::setTopRow(int row) {
    row = std::clamp(row, FixedRows, maxTopRow());
    if (row == top_) return;
    top_ = row;
    updateScrollBars();
    viewport()->update();
    emit TopLeftChanged();
}

void SheetGrid::setLeftCol(int col) {
    col = std::clamp(col, FixedCols, std::max(FixedCols, maxLeftCol()));
    if (col == left_) return;
    left_ = col;
    updateScrollBars();
    viewport()->update();
    emit TopLeftChanged();
}

QRect SheetGrid::cellRect(int col, int row) const {
    if (col < 0 || col >= columnCount() || row < 0 || row >= rowCount_) return {};
    int x = 0;
    if (col >= FixedCols) {
        if (col < left_) return {};
        x = widths_[0] + GridLineWidth;
        for (int c = left_; c < col; ++c) x += widths_[c] + GridLineWidth;
    }
    int y = 0;
    if (row >= FixedRows) {
        if (row < top_) return {};
        y = (row - top_ + 1) * (rowHeight_ + GridLineWidth);
    }
    if (x >= viewport()->width() || y >= viewport()->height()) return {};
    return QRect(x, y, widths_[col], rowHeight_);
}

QPoint SheetGrid::cellAt(const QPoint& pos) const {
    if (pos.x() < 0 || pos.y() < 0) return {-1, -1};
    int col = -1;
    if (pos.x() < widths_[0] + GridLineWidth) {
        col = 0;
    } else {
        int x = widths_[0] + GridLineWidth;
        for (int c = left_; c < columnCount(); ++c) {
            x += widths_[c] + GridLineWidth;
            if (pos.x() < x) {
                col = c;
                break;
            }
        }
    }
    const int step = rowHeight_ + GridLineWidth;
    int row = pos.y() < step ? 0 : top_ + pos.y() / step - 1;
    if (col < 0 || row >= rowCount_) return {-1, -1};
    return {col, row};
}

QRect SheetGrid::selection() const {
    return QRect(QPoint(std::min(current_.x(), anchor_.x()), std::min(current_.y(), anchor_.y())),
                 QPoint(std::max(current_.x(), anchor_.x()), std::max(current_.y(), anchor_.y())));
}

void SheetGrid::setSelection(const QRect& rect) {
    QRect r = rect.normalized();
    auto clampCell = [this](QPoint p) {
        return QPoint(std::clamp(p.x(), 0, columnCount() - 1), std::clamp(p.y(), 0, rowCount_ - 1));
    };
    anchor_ = clampCell(r.topLeft());
    current_ = clampCell(r.bottomRight());
    viewport()->update();
    emit CurrentChanged();
}

void SheetGrid::setCurrentCell(int col, int row) {
    if (QPoint(col, row) == current_) return;
    moveCurrent(col, row, true, true);
}

void SheetGrid::moveCurrent(int col, int row, bool moveAnchor, bool show) {
    col = std::clamp(col, FixedCols, std::max(FixedCols, columnCount() - 1));
    row = std::clamp(row, FixedRows, rowCount_ - 1);
    emit SelectCell(col, row);
    current_ = QPoint(col, row);
    if (moveAnchor) anchor_ = current_;
    if (show) scrollIntoView(col, row);
    viewport()->update();
    emit CurrentChanged();
}

void SheetGrid::moveAnchor(int col, int row) {
    col = std::clamp(col, FixedCols, std::max(FixedCols, columnCount() - 1));
    row = std::clamp(row, FixedRows, rowCount_ - 1);
    if (anchor_ == QPoint(col, row)) return;
    anchor_ = QPoint(col, row);
    viewport()->update();
}

void SheetGrid::scrollIntoView(int col, int row) {
    int top = top_;
    const int fit = std::max(1, fitRows());
    if (row < top) top = row;
    else if (row >= top + fit) top = row - fit + 1;
    int left = left_;
    if (col >= FixedCols) {
        if (col < left) {
            left = col;
        } else {
            // Scroll right until the column is fully shown (or is the left one).
            auto shown = [&](int l) {
                int x = 0;
                for (int c = l; c <= col; ++c) x += widths_[c] + (c < col ? GridLineWidth : 0);
                return x <= bodyWidth();
            };
            while (left < col && !shown(left)) ++left;
        }
    }
    if (top != top_ || left != left_) {
        top_ = std::clamp(top, FixedRows, maxTopRow());
        left_ = std::clamp(left, FixedCols, std::max(FixedCols, maxLeftCol()));
        updateScrollBars();
        emit TopLeftChanged();
    }
}

void SheetGrid::clampCells() {
    const int lastCol = std::max(FixedCols, columnCount() - 1);
    auto clampCell = [&](QPoint p) {
        return QPoint(std::clamp(p.x(), 0, lastCol), std::clamp(p.y(), 0, rowCount_ - 1));
    };
    current_ = clampCell(current_);
    anchor_ = clampCell(anchor_);
}

GridRowRef SheetGrid::recordAt(int row) const {
    return GridRowRecord(sheet_, row, top_, visibleRowCount());
}

void SheetGrid::repaintRows(int first, int last) {
    const int step = rowHeight_ + GridLineWidth;
    first = std::max(first, top_);
    if (last < first) return;
    const int y = (first - top_ + 1) * step;
    viewport()->update(QRect(0, y, viewport()->width(), (last - first + 1) * step));
}

void SheetGrid::repaintBody() {
    const int y = rowHeight_ + GridLineWidth;
    viewport()->update(QRect(0, y, viewport()->width(), std::max(0, viewport()->height() - y)));
}

void SheetGrid::refresh() {
    const int rows = sheet_ ? CountRows(sheet_) : 0;
    const int totals = sheet_ ? CountList(sheet_->TotalRows) : 0;
    rowCount_ = 1 + GridDataRows(rows, totals);
    clampCells();
    updateScrollBars();
    viewport()->update();
}

void SheetGrid::fitColumns(int first, int last) {
    if (!sheet_) return;
    const QFontMetrics fm(font());
    for (int col = std::max(first, FixedCols); col <= last && col < columnCount(); ++col) {
        const int f = catalogueColumn(col);
        int widest = 0;
        for (const TData* p = sheet_->Rows; p; p = p->Next) {
            const std::string& v = p->Values(f);
            if (!v.empty()) widest = std::max(widest, fm.horizontalAdvance(QString::fromStdString(v) + "11"));
        }
        if (widest > 0) setColumnWidth(col, GridLineWidth + widest);
    }
}

bool SheetGrid::isFocusedControl() const {
    // The window's focused control, which it stays while another window is active.
    const QWidget* w = this;
    while (!w->isWindow() && !qobject_cast<const QMdiSubWindow*>(w) && w->parentWidget()) w = w->parentWidget();
    return w->focusWidget() == this;
}

bool SheetGrid::hasChildNodes(const TData* record) const {
    if (childNodeTest_) return childNodeTest_(record);
    for (const TData* p = record->Rows; p; p = p->Next)
        if (p->TreeNode) return true;
    return false;
}

QPixmap SheetGrid::RowImage(int index) {
    static const QPixmap images[3] = {MakeRowImage(4), MakeRowImage(6), MakeRowImage(7)};
    switch (index) {
    case 4: return images[0];
    case 6: return images[1];
    case 7: return images[2];
    default: return {};
    }
}

void SheetGrid::GridDrawCell(QPainter& p, int col, int row, const QRect& rect, const GridRowRef& data) {
    const QPalette& pal = palette();
    const TData* rec = data.Record;
    const int f = catalogueColumn(col);
    const bool fixed = row < FixedRows || col < FixedCols;
    p.setFont(font());

    QColor back = Qt::white;
    QColor ink = Qt::black;
    if (fixed) {
        back = WinSystemColor(WinBtnFace, pal);
    } else if (rec && f >= 0) {
        back = WinColor(rec->BackColors(f), pal);
        ink = WinColor(rec->FontColors(f), pal);
    }

    // The row under the last fully visible one is blanked down to the bottom.
    if (row >= top_ + visibleRowCount()) {
        p.fillRect(QRect(rect.left() - GridLineWidth, rect.top(), rect.width() + 2 * GridLineWidth,
                         viewport()->height() + GridLineWidth - rect.top()),
                   WinSystemColor(WinWindow, pal));
        return;
    }
    p.fillRect(rect, back);

    if (col == 0 && row >= FixedRows && rec) {
        QPixmap image;
        if (rec->TreeNode) image = RowImage(hasChildNodes(rec) ? 4 : 6);
        else if (rec->LinkTarget) image = RowImage(7);
        if (!image.isNull()) p.drawPixmap(rect.left(), rect.top() + 3, image);
    }

    if (fixed) {
        // Raised: light top and left edges, shadow on the bottom and right lines.
        const int l = rect.left(), t = rect.top(), r = rect.left() + rect.width(), b = rect.top() + rect.height();
        FillLine(p, l, t, 1, b - t, Qt::white);
        FillLine(p, l, t, r - l, 1, Qt::white);
        const QColor shadow = WinSystemColor(WinBtnShadow, pal);
        FillLine(p, l, b, r - l + 1, 1, shadow);
        FillLine(p, r, t, 1, b - t + 1, shadow);
    }

    const QRect text(rect.left() + 2, rect.top() + 1, rect.width() - 4, rect.height() - 1);
    const int single = Qt::TextSingleLine | Qt::AlignVCenter;
    p.setPen(ink);
    if (row == 0) {
        if (col >= FixedCols && titleShown_[col])
            p.drawText(text, single | Qt::AlignHCenter, columns_[col - 1].Title);
    } else if (col == 0) {
        if (rec && !data.InBand) p.drawText(text, single | Qt::AlignRight, QString::number(row));
    } else if (rec && f >= 0) {
        const std::string shown = FormatValue(rec->Formats(f), rec->Values(f));
        const std::string& align = rec->Aligns(f);
        const int h = align == "0" ? Qt::AlignLeft : align == "1" ? Qt::AlignRight : Qt::AlignHCenter;
        p.drawText(text, single | h, QString::fromStdString(shown));
    }

    const QRect sel = selection();
    if (sel.width() == 1 && sel.height() == 1) {
        if (sel.topLeft() == QPoint(col, row) && isFocusedControl()) {
            const QColor frame = WinSystemColor(WinWindowFrame, pal);
            FrameRect(p, rect, frame);
            FrameRect(p, rect.adjusted(1, 1, -1, -1), frame);
        }
    } else if (sel.contains(col, row)) {
        p.save();
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(rect, Qt::white);
        p.restore();
    }
}

void SheetGrid::paintEvent(QPaintEvent* e) {
    QPainter p(viewport());
    const int w = viewport()->width(), h = viewport()->height();
    p.fillRect(e->rect(), WinSystemColor(WinWindow, palette()));

    // Visible columns and their left edges: the fixed one, then from left_.
    std::vector<std::pair<int, int>> cols;
    cols.emplace_back(0, 0);
    for (int c = left_, x = widths_[0] + GridLineWidth; c < columnCount() && x < w; ++c) {
        cols.emplace_back(c, x);
        x += widths_[c] + GridLineWidth;
    }
    std::vector<std::pair<int, int>> rows;
    rows.emplace_back(0, 0);
    const int step = rowHeight_ + GridLineWidth;
    for (int r = top_, y = step; r < rowCount_ && y < h; ++r, y += step) rows.emplace_back(r, y);
    const int gridRight = cols.back().second + widths_[cols.back().first] + GridLineWidth;
    const int gridBottom = rows.back().second + step;

    // Grid lines first; cells paint inside them.
    for (auto [c, x] : cols) {
        const int lx = x + widths_[c];
        FillLine(p, lx, 0, GridLineWidth, std::min(step, gridBottom), FixedLineColor);
        FillLine(p, lx, step, GridLineWidth, gridBottom - step, c == 0 ? FixedLineColor : LineColor);
    }
    for (auto [r, y] : rows) {
        const int ly = y + rowHeight_;
        const int fixedRight = widths_[0] + GridLineWidth;
        FillLine(p, 0, ly, std::min(fixedRight, gridRight), GridLineWidth, FixedLineColor);
        FillLine(p, fixedRight, ly, gridRight - fixedRight, GridLineWidth, r == 0 ? FixedLineColor : LineColor);
    }

    GridRowCursor cursor(sheet_, top_, visibleRowCount());
    const QRect dirty = e->rect();
    for (auto [r, y] : rows) {
        if (y > dirty.bottom() + GridLineWidth || y + step < dirty.top()) continue;
        const GridRowRef data = cursor.At(r);
        for (auto [c, x] : cols) {
            const QRect cell(x, y, widths_[c], rowHeight_);
            if (!cell.adjusted(-GridLineWidth, 0, GridLineWidth, GridLineWidth).intersects(dirty)) continue;
            GridDrawCell(p, c, r, cell, data);
        }
    }
}

void SheetGrid::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

bool SheetGrid::event(QEvent* e) {
    // Tab moves between cells, not to the next control.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void SheetGrid::keyPressEvent(QKeyEvent* e) {
    if (inputHook_ && inputHook_(e)) return;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const int lastCol = std::max(FixedCols, columnCount() - 1), lastRow = rowCount_ - 1;
    int col = current_.x(), row = current_.y();
    bool range = shift;
    switch (e->key()) {
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    case Qt::Key_Left: --col; break;
    case Qt::Key_Right: ++col; break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int page = std::max(1, visibleRowCount());
        const int d = e->key() == Qt::Key_PageDown ? page : -page;
        row += d;
        setTopRow(top_ + d);
        break;
    }
    case Qt::Key_Home:
        if (ctrl) row = FixedRows;
        col = FixedCols;
        break;
    case Qt::Key_End:
        if (ctrl) row = lastRow;
        col = lastCol;
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        range = false;
        if (e->key() == Qt::Key_Tab && !shift) {
            if (col < lastCol) ++col;
            else if (row < lastRow) { ++row; col = FixedCols; }
        } else {
            if (col > FixedCols) --col;
            else if (row > FixedRows) { --row; col = lastCol; }
        }
        break;
    default:
        e->ignore();
        return;
    }
    col = std::clamp(col, FixedCols, lastCol);
    row = std::clamp(row, FixedRows, lastRow);
    if (QPoint(col, row) != current_) moveCurrent(col, row, !range, true);
    else if (!range && anchor_ != current_) moveCurrent(col, row, true, true);
    e->accept();
}

int SheetGrid::sizingColumnAt(const QPoint& pos) const {
    if (pos.y() < 0 || pos.y() >= rowHeight_ + GridLineWidth) return -1;
    auto near = [&](int c) {
        const QRect r = cellRect(c, 0);
        return !r.isNull() && std::abs(pos.x() - (r.left() + r.width())) <= SizingZone;
    };
    for (int c = left_; c < columnCount(); ++c) {
        const QRect r = cellRect(c, 0);
        if (r.isNull()) break;
        if (near(c)) return c;
    }
    return near(0) ? 0 : -1;
}

void SheetGrid::mousePressEvent(QMouseEvent* e) {
    if (inputHook_ && inputHook_(e)) return;
    if (e->button() != Qt::LeftButton) return;
    const QPoint pos = e->position().toPoint();
    const int sizing = sizingColumnAt(pos);
    if (sizing >= 0) {
        sizingCol_ = sizing;
        sizingStartX_ = pos.x();
        sizingStartWidth_ = widths_[sizing];
        return;
    }
    const QPoint cell = cellAt(pos);
    if (cell.x() < FixedCols || cell.y() < FixedRows) return;
    if (e->modifiers() & Qt::ShiftModifier) moveAnchor(cell.x(), cell.y());
    else moveCurrent(cell.x(), cell.y(), true, true);
    selecting_ = true;
}

void SheetGrid::mouseMoveEvent(QMouseEvent* e) {
    if (inputHook_ && inputHook_(e)) return;
    const QPoint pos = e->position().toPoint();
    if (sizingCol_ >= 0) {
        setColumnWidth(sizingCol_, std::max(1, sizingStartWidth_ + pos.x() - sizingStartX_));
        return;
    }
    if (selecting_ && (e->buttons() & Qt::LeftButton)) {
        const QPoint clampedPos(std::clamp(pos.x(), 0, viewport()->width() - 1),
                                std::clamp(pos.y(), 0, viewport()->height() - 1));
        const QPoint cell = cellAt(clampedPos);
        if (cell.x() >= 0) moveAnchor(cell.x(), cell.y());
        return;
    }
    viewport()->setCursor(sizingColumnAt(pos) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void SheetGrid::mouseReleaseEvent(QMouseEvent* e) {
    if (inputHook_ && inputHook_(e)) return;
    sizingCol_ = -1;
    selecting_ = false;
}

void SheetGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    if (inputHook_ && inputHook_(e)) return;
    if (e->button() != Qt::LeftButton) return;
    sizingCol_ = -1;
    handleDoubleClick(e->position().toPoint());
}

void SheetGrid::handleDoubleClick(const QPoint& at) {
    if (!sheet_) return;
    const QPoint pos(std::max(0, at.x()), std::max(0, at.y()));
    const QPoint cell = cellAt(pos);
    if (cell.y() == 0 && cell.x() >= 0) {
        const QRect r = cellRect(cell.x(), 0);
        const int right = r.left() + r.width();
        if (right - pos.x() < 12 * GridLineWidth) {
            const int col = pos.x() >= r.left() + r.width() / 2 ? cell.x() : cell.x() - 1;
            const QRect sel = selection();
            if (col >= sel.left() && col <= sel.right()) fitColumns(sel.left(), sel.right());
            else fitColumns(col, col);
            return;
        }
    }
    const GridRowRef data = recordAt(current_.y());
    const int f = catalogueColumn(current_.x());
    if (!data.Record) emit EditorRequested(true);
    else if (f >= 0 && data.Record->Locks(f) != "0") emit EditorRequested(false);
    else emit EditorRequested(true);
}

void SheetGrid::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    viewport()->update();
}

void SheetGrid::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}

}  // namespace tavix
