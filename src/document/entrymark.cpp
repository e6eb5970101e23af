/*
 * Draws the corner mark of a cell and words the matching status text.
 */
#include "document/entrymark.h"

#include <QPainter>
#include <QPainterPath>

#include "definitions/enginetext.h"
#include "engine/entry.h"
#include "engine/record.h"

namespace tavix {

void PaintNoNumberMark(QPainter& painter, const QRect& cell) {
    // A third of the shorter side, at least 4: a cell 90 by 24 gives 8, one 9 high gives 4.
    const int size = std::max(4, std::min(cell.height(), cell.width()) / 3);
    // Not cell.right(), which QRect puts one pixel further left.
    const qreal right = cell.left() + cell.width(), top = cell.top();
    QPainterPath corner;
    corner.moveTo(right - size, top);
    corner.lineTo(right, top);
    corner.lineTo(right, top + size);
    corner.closeSubpath();
    painter.fillPath(corner, QColor(220, 0, 0));
}

QString NoNumberMessage(const TClassDef& classDef, const TData* record, int column) {
    if (!record || column < 0) return {};
    const std::string& value = record->Values(column);
    if (!IsNonNumericValue(classDef, column, value)) return {};
    return ToQString(NonNumericMessage(value));
}

}  // namespace tavix
