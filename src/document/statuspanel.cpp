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

void PaintSummaryPanel(QPainter& painter, const QRect& rect, const TSmfPair& pair,
                       const TData* lastTotalOfSummary) {
    const QString title = QString::fromStdString(pair.Title);
    const int single = Qt::TextSingleLine | Qt::AlignVCenter;
    if (!lastTotalOfSummary) {
        painter.drawText(rect, single | Qt::AlignRight, title);
        return;
    }
    const int c = pair.ChildCol;
    const std::string value = FormatValue(lastTotalOfSummary->Formats(c), lastTotalOfSummary->Values(c));
    painter.drawText(rect, single | Qt::AlignLeft, title);
    painter.drawText(rect, single | Qt::AlignRight, ToQString(value));
}

}  // namespace tavix
