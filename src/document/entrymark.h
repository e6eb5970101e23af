// The sign of a numeric-column value that formulas read as 0: a small red
// triangle in the cell's top right corner, as spreadsheets mark errors.
#pragma once

#include <QRect>
#include <QString>

class QPainter;

namespace tavix {

struct TClassDef;
struct TData;

void PaintNoNumberMark(QPainter& painter, const QRect& cell);

// The status text for the cell of record in catalogue column; empty when the
// cell reads as a number or is empty.
QString NoNumberMessage(const TClassDef& classDef, const TData* record, int column);

}  // namespace tavix
