// The frame's preview mode: the button bar "印刷(&P)" "次ページ(&N)"
// "前ページ(&V)" "拡大(&I)" "縮小(&O)" "閉じる(&C)" (and "PDF で保存",
// "ブックで保存"), the rendered pages, and the progress panel at the bottom
// whose caption shows the current page. The frame hosts the widget while it
// is in preview mode and leaves the mode when closed() is emitted.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QPdfDocument;
class QPrinter;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTemporaryDir;

namespace tavix {

struct BuiltReport;
class ReportRenderer;

class TReportPreview : public QWidget {
    Q_OBJECT
public:
    explicit TReportPreview(QWidget* parent = nullptr);
    ~TReportPreview() override;

    // Progress of building (the bar shows while position < maximum).
    void SetProgress(int position, int maximum);
    // Text of the progress panel while nothing is shown yet.
    void SetStatus(const QString& text);

    // Renders the built report to PDF through the renderer and shows page 1.
    bool ShowReport(const BuiltReport& report, ReportRenderer& renderer, QString* error);
    // Shows an already rendered PDF (kept by the preview) with its workbook.
    bool ShowPdf(const QString& pdfPath, std::string workbook, QString* error);

    int PageCount() const;
    int CurrentPage() const { return page_; }  // 1-based; 0 when nothing is shown
    int Zoom() const { return zoom_; }         // percent of the page's natural size
    const QImage& PageImage() const { return image_; }
    QPdfDocument* Pdf() const { return pdf_; }

    // Where "印刷(&P)" prints; the default is the system's default printer.
    using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
    void SetPrinterFactory(PrinterFactory factory) { printerFactory_ = std::move(factory); }
    // Folder the save dialogs start in.
    void SetSaveFolder(const QString& folder) { saveFolder_ = folder; }

    QPushButton* btnPrint;
    QPushButton* btnNext;
    QPushButton* btnPrev;
    QPushButton* btnZoomIn;
    QPushButton* btnZoomOut;
    QPushButton* btnClose;
    QPushButton* btnSavePdf;
    QPushButton* btnSaveBook;
    QScrollArea* scrPage;
    QLabel* imgPage;
    QLabel* pnlProgress;
    QProgressBar* prgBuild;

    void btnPrintClick();
    void btnNextClick();
    void btnPrevClick();
    void btnZoomInClick();
    void btnZoomOutClick();
    void btnCloseClick();
    void btnSavePdfClick();
    void btnSaveBookClick();

    static constexpr int MinZoom = 10;
    static constexpr int MaxZoom = 400;

signals:
    // "閉じる(&C)": the report has ended; the host gives the frame its menus,
    // tool bar and status bar back and deletes the preview.
    void closed();

private:
    void GoTo(int page);
    void RenderPage();
    void RefreshCaption();
    int FitZoom() const;
    void SetZoom(int zoom);

    QPdfDocument* pdf_;
    std::unique_ptr<QTemporaryDir> work_;
    QString pdfPath_;
    std::string workbook_;
    int page_ = 0;
    int zoom_ = 100;
    QImage image_;
    PrinterFactory printerFactory_;
    QString saveFolder_;
};

// A rendered page on white paper.
QImage PageOnPaper(const QImage& rendered);

// The printer "印刷" uses: the default printer at its resolution; null (with
// a message for the user) when the system has none.
std::unique_ptr<QPrinter> DefaultPrinter(QString* error);

}  // namespace tavix
