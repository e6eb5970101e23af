// One owner-drawn panel of the frame's status bar: a roll-up pair's title and
// the summary sheet's grand total of its child column.
#pragma once

#include <QRect>
#include <QString>

class QPainter;

namespace tavix {

struct TData;
struct TSmfPair;

// The last total row of a sheet; none when it has none.
const TData* LastTotalRow(const TData* sheet);

// With a total row: the title left and the formatted total right; without
// one, only the title, at the right. The painter's font and pen are used.
void PaintSummaryPanel(QPainter& painter, const QRect& rect, const TSmfPair& pair,
                       const TData* lastTotalOfSummary);
// The same as one line read aloud: "工事価格 8,333,500", or the title alone.
QString SummaryPanelText(const TSmfPair& pair, const TData* lastTotalOfSummary);

}  // namespace tavix
