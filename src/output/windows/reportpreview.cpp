/*
 * Shows a rendered report one page at a time, with zoom, printing and saving. ShowReport renders
 * the workbook to a PDF in a work folder and ShowPdf loads it, after which the buttons come alive
 * and the first page is drawn. The current page and the zoom are the shared state: the paging and
 * zoom buttons change one of them and draw the page again from the PDF. The work folder lives as
 * long as the preview needs it, because saving as PDF copies the file from there. Closing empties
 * the view and then signals the frame.
 */
#include "output/windows/reportpreview.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "document/filedialogs.h"
#include "document/messagebox.h"
#include "output/officeprocess.h"
#include "output/report.h"
#include "output/safefile.h"
#include "output/windows/frmprint.h"
#include "output/windows/reportprint.h"

namespace tavix {

namespace {

// Leaves 4 pixels below the buttons, which sit at y 4 and are 19 high.
constexpr int ButtonBarHeight = 27;
constexpr int ProgressPanelHeight = 22;

}  // namespace

QImage PageOnPaper(const QImage& rendered) {
    // Pages are rendered with a transparent background.
    QImage paper(rendered.size(), QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so the white has to be laid down before the page is
    // drawn over it.
    paper.fill(Qt::white);
    QPainter p(&paper);
    p.drawImage(0, 0, rendered);
    p.end();
    return paper;
}

std::unique_ptr<QPrinter> DefaultPrinter(QString* error) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // Fails only when there is neither a default printer nor any other; with printers but no
    // default, the choice is left to QPrinter below.
    if (info.isNull() && QPrinterInfo::availablePrinterNames().isEmpty()) {
        if (error) *error = QStringLiteral("プリンタがありません。");
        return nullptr;
    }
    auto printer = info.isNull() ? std::make_unique<QPrinter>(QPrinter::HighResolution)
                                 : std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    return printer;
}

TReportPreview::TReportPreview(QWidget* parent) : QWidget(parent), pdf_(new QPdfDocument(this)) {
    auto* bar = new QWidget(this);
    bar->setFixedHeight(ButtonBarHeight);
    // The x positions are fixed by hand: 80 wide plus a gap of 2 gives steps of 82, as in 4, 86,
    // 168; the two wider save buttons are set off by 10.
    auto button = [bar](const QString& text, int x, int width = 80) {
        auto* b = new QPushButton(text, bar);
        b->setGeometry(x, 4, width, 19);
        return b;
    };
    btnPrint = button(QStringLiteral("印刷(&P)"), 4);
    btnPrint->setDefault(true);
    btnNext = button(QStringLiteral("次ページ(&N)"), 86);
    btnPrev = button(QStringLiteral("前ページ(&V)"), 168);
    btnZoomIn = button(QStringLiteral("拡大(&I)"), 250);
    btnZoomOut = button(QStringLiteral("縮小(&O)"), 332);
    btnClose = button(QStringLiteral("閉じる(&C)"), 414);
    btnSavePdf = button(QStringLiteral("PDF で保存"), 504, 88);
    btnSaveBook = button(QStringLiteral("ブックで保存"), 594, 88);

    scrPage = new QScrollArea(this);
    scrPage->setAlignment(Qt::AlignCenter);
    scrPage->setBackgroundRole(QPalette::Dark);
    imgPage = new QLabel;
    imgPage->setAlignment(Qt::AlignCenter);
    scrPage->setWidget(imgPage);

    auto* panel = new QWidget(this);
    panel->setFixedHeight(ProgressPanelHeight);
    pnlProgress = new QLabel(panel);
    prgBuild = new QProgressBar(panel);
    prgBuild->setTextVisible(false);
    prgBuild->hide();
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(4, 1, 4, 1);
    panelLayout->addWidget(pnlProgress, 1);
    panelLayout->addWidget(prgBuild, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(scrPage, 1);
    layout->addWidget(panel);

    connect(btnPrint, &QPushButton::clicked, this, &TReportPreview::btnPrintClick);
    connect(btnNext, &QPushButton::clicked, this, &TReportPreview::btnNextClick);
    connect(btnPrev, &QPushButton::clicked, this, &TReportPreview::btnPrevClick);
    connect(btnZoomIn, &QPushButton::clicked, this, &TReportPreview::btnZoomInClick);
    connect(btnZoomOut, &QPushButton::clicked, this, &TReportPreview::btnZoomOutClick);
    connect(btnClose, &QPushButton::clicked, this, &TReportPreview::btnCloseClick);
    connect(btnSavePdf, &QPushButton::clicked, this, &TReportPreview::btnSavePdfClick);
    connect(btnSaveBook, &QPushButton::clicked, this, &TReportPreview::btnSaveBookClick);
    // These wait for ShowPdf, which enables them according to what was loaded; the close button
    // works from the start.
    for (QPushButton* b : {btnPrint, btnNext, btnPrev, btnZoomIn, btnZoomOut, btnSavePdf, btnSaveBook})
        b->setEnabled(false);
    // Esc anywhere in the window closes as the button does (and not while it is disabled).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, btnClose, &QPushButton::click);
}

// pdf_ is a child object, deleted by the base class only after the members are gone, so closing it
// here releases the PDF file before the work folder is destroyed.
TReportPreview::~TReportPreview() { pdf_->close(); }

// The bar shows while work remains: 3 of 10 is visible, 10 of 10 hides it, and 0 of 0 shows the
// busy animation that QProgressBar uses for an empty range.
void TReportPreview::SetProgress(int position, int maximum) {
    // The maximum goes first because QProgressBar ignores a value outside its current range.
    prgBuild->setMaximum(std::max(0, maximum));
    prgBuild->setValue(std::clamp(position, 0, std::max(0, maximum)));
    prgBuild->setVisible(position < maximum || maximum == 0);
}

void TReportPreview::SetStatus(const QString& text) { pnlProgress->setText(text); }

bool TReportPreview::ShowReport(const BuiltReport& report, ReportRenderer& renderer, QString* error) {
    // Kept in a member, not a local, since the loaded document and a later save both read the file
    // inside it.
    work_ = NewWorkFolder(QStringLiteral("tavix-preview"));
    if (!work_->isValid()) {
        if (error) *error = QStringLiteral("一時フォルダを作れません: ") + work_->errorString();
        return false;
    }
    const QString pdf = work_->filePath(QStringLiteral("report.pdf"));
    if (!RenderReportPdf(report, renderer, pdf, error)) return false;
    return ShowPdf(pdf, report.Workbook, error);
}

bool TReportPreview::ShowPdf(const QString& pdfPath, std::string workbook, QString* error) {
    pdf_->close();
    // A PDF without pages counts as unreadable, so page 1 exists for FitZoom and GoTo below.
    if (pdf_->load(pdfPath) != QPdfDocument::Error::None || pdf_->pageCount() <= 0) {
        if (error) *error = pdfPath + QStringLiteral(": PDF を読めません。");
        return false;
    }
    pdfPath_ = pdfPath;
    workbook_ = std::move(workbook);
    prgBuild->hide();
    // Needs the loaded document, and has to come before GoTo, which draws with this zoom.
    zoom_ = FitZoom();
    for (QPushButton* b : {btnPrint, btnZoomIn, btnZoomOut, btnSavePdf}) b->setEnabled(true);
    btnSaveBook->setEnabled(!workbook_.empty());
    GoTo(1);
    btnPrev->setEnabled(false);
    btnNext->setEnabled(PageCount() > 1);
    return true;
}

// Gives 0 before loading and after closing, which turns drawing, paging and printing into no-ops.
int TReportPreview::PageCount() const { return pdf_->status() == QPdfDocument::Status::Ready ? pdf_->pageCount() : 0; }

int TReportPreview::FitZoom() const {
    // The whole first page in the view, as the control's starting zoom shows it.
    const QSize view = scrPage->viewport()->size() - QSize(8, 8);
    const QSizeF points = pdf_->pagePointSize(0);
    // A viewport that has no useful size yet, or a page without one, falls back to 100 percent.
    if (view.width() < 50 || view.height() < 50 || points.isEmpty()) return 100;
    const double pxPerPoint = logicalDpiX() / 72.0;
    // The tighter direction decides: a page of 595 by 842 points at 96 dpi is about 793 by 1123
    // pixels, so a view of 800 by 600 gives 0.534, and rounding down makes it 53 percent.
    const double fit = std::min(view.width() / (points.width() * pxPerPoint), view.height() / (points.height() * pxPerPoint));
    return std::clamp(int(std::floor(fit * 100)), MinZoom, MaxZoom);
}

// Does not check the page or touch the paging buttons; the callers pass a page that exists and set
// the buttons themselves.
void TReportPreview::GoTo(int page) {
    page_ = page;
    RenderPage();
    RefreshCaption();
}

void TReportPreview::RenderPage() {
    if (page_ < 1 || page_ > PageCount()) return;
    const QSizeF points = pdf_->pagePointSize(page_ - 1);
    // Points to device pixels: zoom 150 at 96 dpi and a pixel ratio of 2 gives 1.5 * 96 / 72 * 2 =
    // 4, so 595 points become 2380 pixels, shown 1190 wide once the ratio is set on the image.
    const double scale = zoom_ / 100.0 * logicalDpiX() / 72.0 * devicePixelRatioF();
    const QSize size(std::max(1, int(std::lround(points.width() * scale))),
                     std::max(1, int(std::lround(points.height() * scale))));
    image_ = PageOnPaper(pdf_->render(page_ - 1, size));
    image_.setDevicePixelRatio(devicePixelRatioF());
    imgPage->setPixmap(QPixmap::fromImage(image_));
    // The scroll area does not resize its widget by itself, so the label must take the new size
    // for the scroll bars to fit.
    imgPage->resize(imgPage->sizeHint());
}

void TReportPreview::RefreshCaption() { pnlProgress->setText(QStringLiteral(" ﾍﾟｰｼﾞ ") + QString::number(page_)); }

void TReportPreview::btnNextClick() {
    if (page_ >= 1 && page_ < PageCount()) {
        GoTo(page_ + 1);
        // After a step forward there is a page behind, whatever the button's state was; on page 3
        // of 3 the next button then goes off. btnPrevClick mirrors this.
        btnPrev->setEnabled(true);
        if (page_ == PageCount()) btnNext->setEnabled(false);
    }
    RefreshCaption();
}

void TReportPreview::btnPrevClick() {
    if (page_ > 1) {
        GoTo(page_ - 1);
        btnNext->setEnabled(true);
        if (page_ == 1) btnPrev->setEnabled(false);
    }
    RefreshCaption();
}

void TReportPreview::SetZoom(int zoom) {
    // The control had limits of its own; these keep a page image within memory.
    zoom_ = std::clamp(zoom, MinZoom, MaxZoom);
    // Drawn again from the PDF instead of scaling the old image, so text stays sharp at each zoom.
    RenderPage();
}

void TReportPreview::btnZoomInClick() { SetZoom(zoom_ + 10); }
void TReportPreview::btnZoomOutClick() { SetZoom(zoom_ - 10); }

void TReportPreview::btnCloseClick() {
    pdf_->close();
    page_ = 0;
    image_ = QImage();
    imgPage->clear();
    // Must stay last: the preview mode deletes this widget in answer to the signal.
    emit closed();
}

void TReportPreview::btnPrintClick() {
    if (PageCount() <= 0) return;
    TfrmPrint dlg(this);
    dlg.Setup(PageCount(), page_);
    if (ExecDialog(dlg) != QDialog::Accepted) return;
    QString error;
    std::unique_ptr<QPrinter> printer = printerFactory_ ? printerFactory_() : DefaultPrinter(&error);
    if (!printer) {
        // A printer factory that returns null leaves error empty, and the command then ends
        // without a message.
        if (!error.isEmpty()) ShowMessage(this, error, MsgIcon::Error);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = PrintPdfPages(*pdf_, *printer, dlg.Choice(), &error);
    // Restored before the message so that the box does not show the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!ok) ShowMessage(this, error, MsgIcon::Error);
}

namespace {

// Compares without regard to case and adds instead of replacing: "a" becomes "a.pdf", "a.PDF"
// stays, and "a.b" becomes "a.b.pdf".
QString WithSuffix(QString path, const QString& suffix) {
    if (QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) != 0) path += QLatin1Char('.') + suffix;
    return path;
}

}  // namespace

void TReportPreview::btnSavePdfClick() {
    if (pdfPath_.isEmpty()) return;
    FileDialogRequest req;
    req.save = true;
    req.title = QStringLiteral("PDF で保存");
    req.folder = saveFolder_;
    req.filter = QStringLiteral("PDF ﾌｧｲﾙ (*.pdf)|*.pdf");
    const FileDialogAnswer a = AskFile(this, req);
    if (!a.accepted || a.path.isEmpty()) return;
    QString error;
    // Copies the PDF that is on show, so nothing is rendered again and the zoom has no influence
    // on the saved file.
    if (!CopyFileSafely(pdfPath_, WithSuffix(a.path, QStringLiteral("pdf")), &error))
        ShowMessage(this, error, MsgIcon::Error);
}

void TReportPreview::btnSaveBookClick() {
    if (workbook_.empty()) return;
    FileDialogRequest req;
    req.save = true;
    req.title = QStringLiteral("ブックで保存");
    req.folder = saveFolder_;
    req.filter = QStringLiteral("Microsoft Excel ﾌｧｲﾙ (*.xlsx)|*.xlsx");
    const FileDialogAnswer a = AskFile(this, req);
    if (!a.accepted || a.path.isEmpty()) return;
    QString error;
    // Written from the bytes ShowPdf took over, so no workbook file has to exist in the work
    // folder.
    if (!SaveFileSafely(WithSuffix(a.path, QStringLiteral("xlsx")), workbook_, &error))
        ShowMessage(this, error, MsgIcon::Error);
}

}  // namespace tavix
