/*
 * Finds a sheet's last total row and shows a pair's title with that row's value in column
 * ChildCol, either painted in a panel or as a line of text; both forms take the value from one
 * helper and fall back to the title alone when there is no total row.
 */
#include "document/statuspanel.h"

#include <QPainter>

#include "definitions/enginetext.h"
#include "engine/catalogue.h"
#include "engine/numbertext.h"
#include "engine/record.h"

namespace tavix {

const TData* LastTotalRow(const TData* sheet) {
    const TData* last = sheet ? sheet->TotalRows : nullptr;
    while (last && last->Next) last = last->Next;
    return last;
}

namespace {

QString PanelValue(const TSmfPair& pair, const TData* total) {
    const int c = pair.ChildCol;
    return ToQString(FormatValue(total->Formats(c), total->Values(c)));
}

}  // namespace

void PaintSummaryPanel(QPainter& painter, const QRect& rect, const TSmfPair& pair,
                       const TData* lastTotalOfSummary) {
    const QString title = QString::fromStdString(pair.Title);
    const int single = Qt::TextSingleLine | Qt::AlignVCenter;
    if (!lastTotalOfSummary) {
        painter.drawText(rect, single | Qt::AlignRight, title);
        return;
    }
    painter.drawText(rect, single | Qt::AlignLeft, title);
    painter.drawText(rect, single | Qt::AlignRight, PanelValue(pair, lastTotalOfSummary));
}

QString SummaryPanelText(const TSmfPair& pair, const TData* lastTotalOfSummary) {
    const QString title = QString::fromStdString(pair.Title);
    if (!lastTotalOfSummary) return title;
    const QString value = PanelValue(pair, lastTotalOfSummary);
    // A value that formats to nothing leaves the title without a trailing space.
    return value.isEmpty() ? title : title + QLatin1Char(' ') + value;
}

}  // namespace tavix
