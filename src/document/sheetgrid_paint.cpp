// Painting of the sheet grid: the cells, lines, focus frames and row images.
#include "document/sheetgrid.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>

#include "definitions/enginetext.h"
#include "document/entrymark.h"
#include "document/wincolor.h"
#include "engine/entry.h"
#include "engine/numbertext.h"
#include "engine/record.h"

namespace tavix {

namespace {

// Colour lines of grids: black around fixed cells, silver between others.
const QColor FixedLineColor(0, 0, 0);
const QColor LineColor(192, 192, 192);

// Empty and negative sizes draw nothing, so callers can pass differences such as gridRight -
// fixedRight unchecked, which is 0 when only the fixed column shows.
void FillLine(QPainter& p, int x, int y, int w, int h, const QColor& c) {
    if (w > 0 && h > 0) p.fillRect(QRect(x, y, w, h), c);
}

// QRect's right() and bottom() are the last pixels inside, so the frame stays within r.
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
    // Draws the outline by filling with ink and then with paper one pixel further in, and adds
    // text lines on every second pixel row. A page at y 0 with height 12 gets them at 3, 5, 7 and
    // 9.
    auto page = [&](int x, int y, int w, int h) {
        p.fillRect(QRect(x, y, w, h), ink);
        p.fillRect(QRect(x + 1, y + 1, w - 2, h - 2), paper);
        for (int ly = y + 3; ly < y + h - 2; ly += 2) p.fillRect(QRect(x + 2, ly, w - 4, 1), ink);
    };
    switch (index) {
    case 4:  // a sheet that has sheets below it: stacked pages
        // The second page overlaps the first and must be drawn after it to lie in front.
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

QPixmap SheetGrid::RowImage(int index) {
    // The pictures are made once, on the first call, because a QPixmap needs the running GUI
    // application and could not be built as a global. The sheet tree takes its images 4, 6 and 7
    // from here too.
    static const QPixmap images[3] = {MakeRowImage(4), MakeRowImage(6), MakeRowImage(7)};
    switch (index) {
    case 4: return images[0];
    case 6: return images[1];
    case 7: return images[2];
    default: return {};
    }
}

QString SheetGrid::cellText(int col, int row) const {
    if (col < 0 || col >= columnCount() || row < 0 || row >= rowCount_) return {};
    return cellText(col, row, row == 0 ? GridRowRef{} : recordAt(row));
}

QString SheetGrid::cellText(int col, int row, const GridRowRef& data) const {
    const TData* rec = data.Record;
    // The fixed column has no entry in columns_, hence col - 1, while titleShown_ is indexed by
    // the grid's own column number.
    if (row == 0) return col >= FixedCols && titleShown_[col] ? columns_[col - 1].Title : QString();
    // The fixed column shows the row number, but rows marked InBand and rows with no record leave
    // it empty.
    if (col == 0) return rec && !data.InBand ? QString::number(row) : QString();
    const int f = catalogueColumn(col);
    if (!rec || f < 0) return {};
    return ToQString(FormatValue(rec->Formats(f), rec->Values(f)));
}

// Paints one cell in layers, each over the one before: background, row image, raised edges, text,
// selection, and last the mark for a value that is no number. A row with no record is plain black
// on white outside the fixed cells.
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
        // The area is one GridLineWidth wider on each side, so it also wipes out the column lines
        // that paintEvent has already drawn down through this row.
        p.fillRect(QRect(rect.left() - GridLineWidth, rect.top(), rect.width() + 2 * GridLineWidth,
                         viewport()->height() + GridLineWidth - rect.top()),
                   WinSystemColor(WinWindow, pal));
        return;
    }
    p.fillRect(rect, back);

    if (col == 0 && row >= FixedRows && rec) {
        QPixmap image;
        // A record with a tree node shows a sheet image even if it has a link target as well,
        // since the node is tested first.
        if (rec->TreeNode) image = RowImage(hasChildNodes(rec) ? 4 : 6);
        else if (rec->LinkTarget) image = RowImage(7);
        if (!image.isNull()) p.drawPixmap(rect.left(), rect.top() + 3, image);
    }

    // Here r and b lie one pixel past the cell, so the shadow falls on the grid lines and replaces
    // the colour paintEvent gave them.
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
    int h = Qt::AlignHCenter;
    if (col == 0) {
        h = Qt::AlignRight;
    } else if (row > 0 && rec && f >= 0) {
        const std::string& align = rec->Aligns(f);
        // "0" is left and "1" is right; every other value is centred, as the titles are.
        h = align == "0" ? Qt::AlignLeft : align == "1" ? Qt::AlignRight : Qt::AlignHCenter;
    }
    const QString shown = cellText(col, row, data);
    if (!shown.isEmpty()) p.drawText(text, single | h, shown);

    const QRect sel = selection();
    // A single selected cell gets a frame two pixels thick, and only with the focus. A larger
    // range is inverted as a whole, the current cell included, and stays visible without the
    // focus.
    if (sel.width() == 1 && sel.height() == 1) {
        if (sel.topLeft() == QPoint(col, row) && isFocusedControl()) {
            const QColor frame = WinSystemColor(WinWindowFrame, pal);
            FrameRect(p, rect, frame);
            FrameRect(p, rect.adjusted(1, 1, -1, -1), frame);
        }
    } else if (sel.contains(col, row)) {
        p.save();
        // XOR with white flips every colour bit, so white turns black and a silver of 192 turns to
        // 63. Text and background thus stay apart whatever colours the record has.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(rect, Qt::white);
        p.restore();
    }
    // Over the focus frame and the selection, so that the current cell shows it too.
    if (row > 0 && col > 0 && rec && f >= 0 && columns_[col - 1].Numeric && ReadsAsNoNumber(rec->Values(f)))
        PaintNoNumberMark(p, rect);
}

// Works out the visible columns and rows as pairs of index and edge, draws the grid lines, then
// the cells that touch the dirty area, and last the row move mark. The lines must come first
// because cells paint over some of them.
void SheetGrid::paintEvent(QPaintEvent* e) {
    QPainter p(viewport());
    const int w = viewport()->width(), h = viewport()->height();
    p.fillRect(e->rect(), WinSystemColor(WinWindow, palette()));

    // Visible columns and their left edges: the fixed one, then from left_.
    std::vector<std::pair<int, int>> cols;
    cols.emplace_back(0, 0);
    // With widths of 40 and 80 and GridLineWidth 1, the first scrolled column starts at 41 and the
    // next at 122. A column cut off by the right edge is still included.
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
        // The record is looked up once per row and shared by all its cells.
        const GridRowRef data = cursor.At(r);
        for (auto [c, x] : cols) {
            const QRect cell(x, y, widths_[c], rowHeight_);
            // The test area is widened by the grid lines because a cell also paints on them: its
            // shadow to the right and below, its blanking on both sides.
            if (!cell.adjusted(-GridLineWidth, 0, GridLineWidth, GridLineWidth).intersects(dirty)) continue;
            GridDrawCell(p, c, r, cell, data);
        }
    }
    if (rowMoving()) paintRowMoveMark(p);
}

// Where a moved row lands: a bold line over the target row when it moves
// up, under it when it moves down.
void SheetGrid::paintRowMoveMark(QPainter& p) {
    if (moveTo_ == moveFrom_) return;
    const QRect r = cellRect(0, moveTo_);
    if (r.isNull()) return;
    const int y = moveTo_ < moveFrom_ ? r.top() - GridLineWidth : r.bottom() + GridLineWidth;
    // The band is three pixels high with y in the middle.
    p.fillRect(QRect(0, y - 1, viewport()->width(), 3), WinSystemColor(WinWindowFrame, palette()));
}

void SheetGrid::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

}  // namespace tavix
