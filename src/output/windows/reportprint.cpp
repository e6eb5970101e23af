/*
 * Prints a range of PDF pages by rendering them at the printer's resolution and drawing the
 * images. PrintPdfPages sets the paper size for a page, opens the sheet, then renders and draws
 * the page in horizontal bands. PageOnPaper puts each band on white before it is drawn. A failure
 * on the way ends the painter and returns false with a message.
 */
#include "output/windows/reportprint.h"
#include "output/windows/reportpreview.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace tavix {

namespace {

constexpr int BandHeight = 512;

void UsePageSize(QPrinter& printer, const QSizeF& points) {
    const bool landscape = points.width() > points.height();
    // QPageSize is given in portrait form and the orientation turns it. A page of 842 x 595 points
    // is therefore passed as 595 x 842 with Landscape.
    const QSizeF portrait = landscape ? points.transposed() : points;
    printer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Point), landscape ? QPageLayout::Landscape
                                                                                       : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
}

}  // namespace

bool PrintPdfPages(QPdfDocument& pdf, QPrinter& printer, const PrintChoice& choice, QString* error) {
    const int count = pdf.pageCount();
    if (count <= 0) {
        if (error) *error = QStringLiteral("印刷するページがありません。");
        return false;
    }
    const int from = std::clamp(choice.From, 1, count);
    // The end never falls before the start: with 5 pages, a choice of 4 to 2 prints page 4 alone.
    const int to = std::clamp(choice.To, from, count);
    printer.setDocName(QString::fromUtf8(PrintTitle));
    printer.setFullPage(true);
    printer.setCopyCount(1);  // copies are made here, collated, whatever the driver offers
    // The first sheet is opened by begin(), so its size has to be set before that. Later sheets
    // get theirs before newPage().
    UsePageSize(printer, pdf.pagePointSize(from - 1));
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error) *error = QStringLiteral("プリンタ %1 に印刷できません。").arg(printer.printerName());
        return false;
    }
    bool first = true;
    for (int copy = 0; copy < std::max(1, choice.Copies); ++copy) {
        for (int page = from; page <= to; ++page) {
            const QSizeF points = pdf.pagePointSize(page - 1);
            if (!first) {
                UsePageSize(printer, points);
                if (!printer.newPage()) {
                    painter.end();
                    if (error) *error = QStringLiteral("プリンタ %1 に印刷できません。").arg(printer.printerName());
                    return false;
                }
            }
            first = false;
            const QRect target = painter.viewport();
            // The page fills the sheet, keeping its proportions.
            const double scale = std::min(target.width() / points.width(), target.height() / points.height());
            const QSize full(std::max(1, int(std::lround(points.width() * scale))),
                             std::max(1, int(std::lround(points.height() * scale))));
            const QPoint origin(target.x() + (target.width() - full.width()) / 2,
                                target.y() + (target.height() - full.height()) / 2);
            for (int y = 0; y < full.height(); y += BandHeight) {
                const int h = std::min(BandHeight, full.height() - y);
                QPdfDocumentRenderOptions options;
                // The scaled size stays that of the whole page and the clip rectangle selects the
                // band, so neighbouring bands join without a seam. At 1200 dpi a page of 595 x 842
                // points is 9917 x 14033 pixels: 28 bands, the last 209 lines high.
                options.setScaledSize(full);
                options.setScaledClipRect(QRect(0, y, full.width(), h));
                const QImage band = PageOnPaper(pdf.render(page - 1, QSize(full.width(), h), options));
                if (band.isNull()) {
                    painter.end();
                    if (error) *error = QStringLiteral("ページ %1 を描けません。").arg(page);
                    return false;
                }
                painter.drawImage(origin + QPoint(0, y), band);
            }
        }
    }
    // Ending the painter closes the print job, so a failure can still show up after the last page
    // was drawn.
    if (!painter.end()) {
        if (error) *error = QStringLiteral("プリンタ %1 に印刷できません。").arg(printer.printerName());
        return false;
    }
    return true;
}

}  // namespace tavix
