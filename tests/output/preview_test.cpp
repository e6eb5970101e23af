// The preview mode's widget and the print dialog, offscreen, on PDFs drawn
// here: page moves, zoom, closing, printing a range with copies, saving.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QProgressBar>
#include <QScrollArea>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "document/filedialogs.h"
#include "document/messagebox.h"
#include "output/windows/frmprint.h"
#include "output/windows/reportpreview.h"
#include "output/windows/reportprint.h"
#include "../qt_printers.h"

namespace tavix {
namespace {

// An A4 PDF whose page n carries a black band at a height that tells n.
QString MakePdf(const QString& path, int pages) {
    // Page n has its band's top at n / (pages + 1) of the height. With 3 pages the tops lie at
    // 1/4, 1/2 and 3/4, and the band is 1/12 of the height thick, so bands of different pages do
    // not overlap. PageShown turns this around.
    QPdfWriter w(path);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setResolution(72);
    QPainter p(&w);
    for (int n = 1; n <= pages; ++n) {
        if (n > 1) w.newPage();
        const QRect r = p.viewport();
        // Paints the background, so that a rendered page has opaque white there and not only the
        // band.
        p.fillRect(r, Qt::white);
        p.fillRect(QRect(0, r.height() * n / (pages + 1), r.width(), r.height() / (3 * (pages + 1))), Qt::black);
    }
    // Ends the painting before the path is returned, as the PDF is complete only then and the
    // caller opens it at once.
    p.end();
    return path;
}

// Which page of MakePdf(pages) an image shows: from the height of its band.
int PageShown(const QImage& img, int pages) {
    // A fixed format with alpha lets the loop tell a transparent pixel from a black one: both can
    // have the grey value 0, but only an opaque one counts.
    const QImage g = img.convertToFormat(QImage::Format_ARGB32);
    const int x = g.width() / 2;
    // Goes down the middle column to the first dark pixel and scales its height back to a page
    // number. In an image 168 high of a 5-page report, page 2 has its band at 56, and 56 * 6 / 168
    // = 2. Rounding absorbs an edge that is off by a pixel or so.
    for (int y = 0; y < g.height(); ++y)
        if (qAlpha(g.pixel(x, y)) > 128 && qGray(g.pixel(x, y)) < 100)
            return int(std::lround(double(y) * (pages + 1) / g.height()));
    // No band found; 0 matches no page, as pages count from 1.
    return 0;
}

// A click on a radio button's indicator.
void ClickRadio(QRadioButton* r) { QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(6, r->height() / 2)); }

// Runs f on the next modal dialog once it is shown.
void OnModal(std::function<void(QWidget*)> f) {
    // Has to be called before the click that opens the dialog, because that click does not return
    // until the dialog closes. The timer then fires inside the dialog's own event loop. If no
    // modal widget is up yet, it sets itself again for the next round.
    QTimer::singleShot(0, [f]() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) return OnModal(f);
        f(w);
    });
}

// Holds a preview that is really shown at a fixed size, since the tests check visibility, send
// mouse clicks and let the first zoom follow from the space available.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        preview.resize(800, 900);
        preview.show();
    }
    void Show(int pages) {
        QString error;
        ASSERT_TRUE(preview.ShowPdf(MakePdf(dir.filePath("r.pdf"), pages), "PK-workbook", &error)) << error.toStdString();
    }
    void Click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    QTemporaryDir dir;
    TReportPreview preview;
};

// Walks from page 1 to 3 and back, and checks at both ends that the button leading out of the
// report is disabled. The band in the shown image is read as well, so a page number that changes
// without its picture would be noticed.
TEST_F(PreviewTest, PageButtonsMoveWithinTheReportAndTheCaptionFollows) {
    Show(3);
    EXPECT_EQ(preview.PageCount(), 3);
    EXPECT_EQ(preview.CurrentPage(), 1);
    EXPECT_EQ(PageShown(preview.PageImage(), 3), 1);
    EXPECT_FALSE(preview.btnPrev->isEnabled());
    EXPECT_TRUE(preview.btnNext->isEnabled());
    EXPECT_EQ(preview.pnlProgress->text(), QStringLiteral(" ﾍﾟｰｼﾞ 1"));
    EXPECT_TRUE(preview.btnPrint->isDefault());

    Click(preview.btnNext);
    EXPECT_EQ(preview.CurrentPage(), 2);
    EXPECT_TRUE(preview.btnPrev->isEnabled());
    EXPECT_TRUE(preview.btnNext->isEnabled());
    Click(preview.btnNext);
    EXPECT_EQ(preview.CurrentPage(), 3);
    EXPECT_EQ(PageShown(preview.PageImage(), 3), 3);
    EXPECT_FALSE(preview.btnNext->isEnabled());
    EXPECT_EQ(preview.pnlProgress->text(), QStringLiteral(" ﾍﾟｰｼﾞ 3"));
    // Calls the handler directly, because a mouse click does not get through to a disabled button.
    // The handler has to keep the limit by itself.
    preview.btnNextClick();  // on the last page: nothing changes
    EXPECT_EQ(preview.CurrentPage(), 3);

    Click(preview.btnPrev);
    Click(preview.btnPrev);
    EXPECT_EQ(preview.CurrentPage(), 1);
    EXPECT_FALSE(preview.btnPrev->isEnabled());
    EXPECT_TRUE(preview.btnNext->isEnabled());
    preview.btnPrevClick();  // on page 1: nothing changes
    EXPECT_EQ(preview.CurrentPage(), 1);
    EXPECT_EQ(PageShown(preview.PageImage(), 3), 1);
}

TEST_F(PreviewTest, AOnePageReportHasNoNextPage) {
    Show(1);
    EXPECT_FALSE(preview.btnNext->isEnabled());
    EXPECT_FALSE(preview.btnPrev->isEnabled());
    EXPECT_EQ(preview.pnlProgress->text(), QStringLiteral(" ﾍﾟｰｼﾞ 1"));
}

TEST_F(PreviewTest, ZoomButtonsScaleThePageByTenPercentWithinBounds) {
    Show(2);
    const int start = preview.Zoom();
    // Starting below 100 also makes sure that the two steps up have room.
    EXPECT_LT(start, 100) << "the whole page fits at first";
    const int width = preview.PageImage().width();
    // The image is measured in device pixels and the viewport in logical units, so the screen's
    // pixel ratio has to be multiplied in.
    EXPECT_LE(preview.PageImage().height(), preview.scrPage->viewport()->height() * preview.devicePixelRatioF());
    Click(preview.btnZoomIn);
    Click(preview.btnZoomIn);
    // Steps add ten points of the full size and do not multiply: from 60 two clicks lead to 80,
    // not to 72.6.
    EXPECT_EQ(preview.Zoom(), start + 20);
    // The width follows the ratio of the zooms: from 60 to 80 it grows by a third. The 2 pixels
    // allow for rounding.
    EXPECT_NEAR(preview.PageImage().width(), width * (start + 20.0) / start, 2);
    Click(preview.btnNext);
    EXPECT_EQ(preview.Zoom(), start + 20) << "the zoom stays across pages";
    // Fifty steps would take off 500 points, far more than there are, so the zoom must stop at
    // MinZoom exactly, even if the last step would have passed it.
    for (int i = 0; i < 50; ++i) preview.btnZoomOutClick();
    EXPECT_EQ(preview.Zoom(), TReportPreview::MinZoom);
    EXPECT_GT(preview.PageImage().width(), 0);
}

// After closing, both page numbers are 0, the state of a preview without a report, and the host
// has been told exactly once.
TEST_F(PreviewTest, CloseEndsTheReportAndTellsTheHost) {
    Show(2);
    QSignalSpy closed(&preview, &TReportPreview::closed);
    Click(preview.btnClose);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(preview.PageCount(), 0);
    EXPECT_EQ(preview.CurrentPage(), 0);
}

// The key is sent to the page area, not to the button, as the focus is usually there while
// reading. The disabled button must block it: no signal comes and the report stays loaded.
TEST_F(PreviewTest, EscClosesAsTheCloseButtonDoesButNotWhileItIsDisabled) {
    Show(2);
    preview.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
    QSignalSpy closed(&preview, &TReportPreview::closed);
    preview.btnClose->setEnabled(false);
    QTest::keyClick(preview.scrPage, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(preview.PageCount(), 2);
    preview.btnClose->setEnabled(true);
    QTest::keyClick(preview.scrPage, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(preview.PageCount(), 0);
}

// No report is shown in this test. The bar appears at 0 of 10 and goes at 10 of 10, yet the page
// buttons stay disabled, since a finished build is not the same as a shown report. Close stays
// available throughout.
TEST_F(PreviewTest, ProgressBarShowsWhileBuilding) {
    preview.SetProgress(0, 10);
    EXPECT_TRUE(preview.prgBuild->isVisible());
    preview.SetProgress(4, 10);
    EXPECT_EQ(preview.prgBuild->value(), 4);
    preview.SetProgress(10, 10);
    EXPECT_FALSE(preview.prgBuild->isVisible());
    for (QPushButton* b : {preview.btnPrint, preview.btnNext, preview.btnPrev, preview.btnZoomIn, preview.btnSavePdf})
        EXPECT_FALSE(b->isEnabled()) << "nothing to act on before the report is shown";
    EXPECT_TRUE(preview.btnClose->isEnabled());
}

TEST_F(PreviewTest, PrintDialogChoosesAllTheCurrentPageOrARange) {
    TfrmPrint dlg;
    // Five pages with page 3 on view. The current page is the default choice, so Choice gives 3 to
    // 3 although the boxes already hold 1 and 5.
    dlg.Setup(5, 3);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("印刷"));
    EXPECT_EQ(dlg.rdoAll->text(), QStringLiteral("全5ﾍﾟｰｼﾞ"));
    EXPECT_TRUE(dlg.rdoCurrent->isChecked());
    EXPECT_EQ(dlg.edtFrom->text(), QStringLiteral("1"));
    EXPECT_EQ(dlg.edtTo->text(), QStringLiteral("5"));
    EXPECT_FALSE(dlg.edtFrom->isEnabled());
    EXPECT_EQ(dlg.spnCopies->minimum(), 1);
    EXPECT_EQ(dlg.spnCopies->maximum(), 99);
    EXPECT_EQ(dlg.spnCopies->value(), 1);
    PrintChoice c = dlg.Choice();
    EXPECT_EQ(c.From, 3);
    EXPECT_EQ(c.To, 3);

    // The dialog has to be visible for the mouse clicks that follow.
    dlg.show();
    ClickRadio(dlg.rdoRange);
    EXPECT_TRUE(dlg.edtFrom->isEnabled());
    EXPECT_TRUE(dlg.edtTo->isEnabled());
    dlg.edtFrom->setText(QStringLiteral("4"));
    // Page 9 lies past the end and is cut to 5 when the choice is read; the first page 4 stays as
    // typed.
    dlg.edtTo->setText(QStringLiteral("9"));
    dlg.spnCopies->setValue(2);
    c = dlg.Choice();
    EXPECT_EQ(c.From, 4);
    EXPECT_EQ(c.To, 5) << "clamped to the report";
    EXPECT_EQ(c.Copies, 2);

    // The boxes still hold 4 and 9 here, but with all pages chosen they are not read, and the
    // result is 1 to 5.
    ClickRadio(dlg.rdoAll);
    EXPECT_FALSE(dlg.edtFrom->isEnabled());
    c = dlg.Choice();
    EXPECT_EQ(c.From, 1);
    EXPECT_EQ(c.To, 5);
}

TEST_F(PreviewTest, ChoosingAPageRangeByMouseOrArrowKeyPutsTheKeyboardInItsFirstBox) {
    TfrmPrint dlg;
    dlg.Setup(5, 3);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // Focus starts on the checked button, because an arrow key moves the choice from the button
    // that has the focus to its neighbour.
    dlg.rdoCurrent->setFocus();
    QTest::keyClick(dlg.rdoCurrent, Qt::Key_Down);
    ASSERT_TRUE(dlg.rdoRange->isChecked());
    // Waits for the focus instead of reading it at once, so that it may also arrive by a later
    // event.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.edtFrom->hasFocus(); }, 1000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    // The box holds "1" and the new digit goes behind it, giving "12". A selected text would have
    // been replaced and left "2".
    QTest::keyClicks(dlg.edtFrom, QStringLiteral("2"));
    EXPECT_EQ(dlg.edtFrom->text(), QStringLiteral("12")) << "typed where the keyboard went";

    // Goes back to the current page first, so that the click afterwards is a real change of choice
    // and tests the mouse as the key was tested.
    dlg.rdoRange->setFocus();
    QTest::keyClick(dlg.rdoRange, Qt::Key_Up);
    ASSERT_TRUE(dlg.rdoCurrent->isChecked());
    EXPECT_FALSE(dlg.edtFrom->isEnabled());
    ClickRadio(dlg.rdoRange);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.edtFrom->hasFocus(); }, 1000));
}

TEST_F(PreviewTest, ARangeWithoutItsFirstPageIsRefusedAndTheDialogStaysOpen) {
    QStringList messages;
    // Answers the message in place of a box on the screen, which would wait for a user. The former
    // handler is put back at the end, as the handler outlives the test.
    MessageHandler old = SetMessageHandler([&](const MessageRequest& r) {
        messages << r.text;
        EXPECT_EQ(r.icon, MsgIcon::Error);
        return MsgAnswer::Ok;
    });
    TfrmPrint dlg;
    dlg.Setup(4, 1);
    dlg.show();
    ClickRadio(dlg.rdoRange);
    // Blanks alone count as no page number, just as an empty box would.
    dlg.edtFrom->setText(QStringLiteral("  "));
    QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("ﾍﾟｰｼﾞ指定が必要です。")});
    EXPECT_TRUE(dlg.isVisible());
    // 0 is also the value of QDialog::Rejected, so it proves that the dialog is still open only
    // together with the visibility check before it.
    EXPECT_EQ(dlg.result(), 0);
    dlg.edtFrom->setText(QStringLiteral("2"));
    QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    SetMessageHandler(old);
}

TEST_F(PreviewTest, PrintButtonPrintsTheChosenRangeAndCopiesThroughQPrinter) {
    Show(5);
    const QString out = dir.filePath("printed.pdf");
    // The preview asks this function for its printer, so the pages go to a PDF file that can be
    // read back and no real printer is needed.
    preview.SetPrinterFactory([out]() {
        auto p = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(out);
        return p;
    });
    // Fills in the dialog that the click below opens: pages 2 to 4, twice, which makes 3 * 2 = 6
    // printed pages.
    OnModal([](QWidget* w) {
        auto* dlg = qobject_cast<TfrmPrint*>(w);
        ASSERT_NE(dlg, nullptr);
        ClickRadio(dlg->rdoRange);
        dlg->edtFrom->setText(QStringLiteral("2"));
        dlg->edtTo->setText(QStringLiteral("4"));
        dlg->spnCopies->setValue(2);
        QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    });
    Click(preview.btnPrint);
    QPdfDocument printed;
    ASSERT_EQ(printed.load(out), QPdfDocument::Error::None);
    ASSERT_EQ(printed.pageCount(), 6);
    std::vector<int> shown;
    for (int i = 0; i < printed.pageCount(); ++i) {
        // A4 is 210 mm wide, which is 595 points at 72 to the inch.
        EXPECT_NEAR(printed.pagePointSize(i).width(), 595, 2);
        // The size is a fifth of an A4 page in points, enough to find the band. The 5 is the page
        // count of the source report, on which the band heights depend, not the 6 pages printed.
        shown.push_back(PageShown(printed.render(i, QSize(119, 168)), 5));
    }
    // Copies made page by page would read 2, 2, 3, 3, 4, 4 instead.
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 4, 2, 3, 4})) << "collated copies";
    EXPECT_EQ(preview.CurrentPage(), 1) << "the preview stays";

    // Cancel prints nothing.
    QFile::remove(out);
    OnModal([](QWidget* w) { QTest::mouseClick(qobject_cast<TfrmPrint*>(w)->btnCancel, Qt::LeftButton); });
    Click(preview.btnPrint);
    EXPECT_FALSE(QFile::exists(out));
}

// Calls PrintPdfPages without preview or dialog. An A4 page at 300 dpi is about 3508 lines high,
// so at 512 lines a band it takes 7 of them, the last one shorter.
TEST_F(PreviewTest, PrintingAtPrinterResolutionKeepsThePageWhole) {
    const QString src = MakePdf(dir.filePath("src.pdf"), 3);
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(src), QPdfDocument::Error::None);
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(300);  // bands of 512 lines: several per page
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("hi.pdf"));
    PrintChoice c;
    c.From = 3;
    c.To = 3;
    QString error;
    ASSERT_TRUE(PrintPdfPages(pdf, printer, c, &error)) << error.toStdString();
    QPdfDocument printed;
    ASSERT_EQ(printed.load(dir.filePath("hi.pdf")), QPdfDocument::Error::None);
    ASSERT_EQ(printed.pageCount(), 1);
    EXPECT_EQ(PageShown(printed.render(0, QSize(119, 168)), 3), 3);
}

TEST_F(PreviewTest, SaveButtonsWriteThePdfAndTheWorkbook) {
    Show(2);
    QString answer;
    FileDialogRequest asked;
    // Takes the place of the file dialog: it keeps the request for the checks and returns the path
    // in answer. An empty answer stands for cancel.
    FileDialogHandler old = SetFileDialogHandler([&](const FileDialogRequest& r) {
        asked = r;
        FileDialogAnswer a;
        a.accepted = !answer.isEmpty();
        a.path = answer;
        return a;
    });
    preview.SetSaveFolder(dir.path());
    // Given without an extension on purpose: the file is expected as copy.pdf.
    answer = dir.filePath("copy");
    Click(preview.btnSavePdf);
    EXPECT_TRUE(asked.save);
    EXPECT_EQ(asked.title, QStringLiteral("PDF で保存"));
    EXPECT_EQ(asked.folder, dir.path());
    QFile a(dir.filePath("copy.pdf")), b(dir.filePath("r.pdf"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    // The saved PDF is byte for byte the one that was shown, not a new rendering of it.
    EXPECT_EQ(a.readAll(), b.readAll());

    answer = dir.filePath("book.xlsx");
    Click(preview.btnSaveBook);
    EXPECT_EQ(asked.title, QStringLiteral("ブックで保存"));
    QFile book(answer);
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    // These are the bytes given to ShowPdf, so the workbook is saved from what the preview keeps.
    EXPECT_EQ(book.readAll(), QByteArray("PK-workbook"));

    answer.clear();  // cancel writes nothing
    Click(preview.btnSaveBook);
    // The three files are r.pdf, copy.pdf and book.xlsx; a cancelled dialog that still wrote
    // something would show up as a fourth.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
    SetFileDialogHandler(old);
}

}  // namespace
}  // namespace tavix

#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "output/windows/previewmode.h"

namespace tavix {
namespace {

// Enters and leaves the preview mode twice on one frame, closing once by the button and once by
// Esc. The second round also shows that the first left the frame fit for use again.
TEST(PreviewModeTest, EnteringHidesTheFramesBarsAndClosingBringsThemBack) {
    QMainWindow frame;
    frame.menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    QToolBar* tools = frame.addToolBar(QStringLiteral("tools"));
    frame.statusBar()->showMessage(QStringLiteral("合計"));
    auto* mdi = new QMdiArea;
    frame.setCentralWidget(mdi);
    frame.resize(900, 700);
    frame.show();
    bool toolBarWanted = true;
    int left = 0;
    // Both functions refer to local variables. These are declared before the mode and so outlive
    // it. The first is asked for the wanted state of the tool bar, the second counts the returns
    // from the preview.
    TPreviewMode mode(&frame, [&] { return toolBarWanted; }, [&] { ++left; });

    for (bool wanted : {true, false}) {
        SCOPED_TRACE(wanted ? "tool bar shown" : "tool bar hidden");
        toolBarWanted = wanted;
        // QPointer turns null when the widget is deleted, which is how the test can tell that the
        // mode disposed of the preview.
        QPointer<TReportPreview> preview = new TReportPreview;
        mode.Enter(preview);
        EXPECT_TRUE(mode.Active());
        EXPECT_EQ(frame.centralWidget(), preview.data());
        EXPECT_FALSE(frame.menuBar()->isVisible());
        EXPECT_FALSE(tools->isVisible());
        EXPECT_FALSE(frame.statusBar()->isVisible());
        EXPECT_FALSE(mdi->isVisible());

        if (wanted) {
            QTest::mouseClick(preview->btnClose, Qt::LeftButton);
        } else {
            // Esc from wherever the focus is in the frame closes as the button does.
            frame.activateWindow();
            preview->scrPage->setFocus();
            // There may be no focus widget at all, for example when the window did not become
            // active; the key then goes to the frame itself.
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : &frame, Qt::Key_Escape);
        }
        // A widget given to deleteLater goes only when its event is delivered. No event loop runs
        // at this point of the test, so the pending deletions are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(preview.isNull()) << "the preview is deleted";
        EXPECT_FALSE(mode.Active());
        // QMainWindow deletes its old central widget when a new one is set, so the former one must
        // be taken out first to be here again, the same object and visible.
        EXPECT_EQ(frame.centralWidget(), mdi);
        EXPECT_TRUE(mdi->isVisible());
        EXPECT_TRUE(frame.menuBar()->isVisible());
        EXPECT_TRUE(frame.menuBar()->isEnabled());
        EXPECT_TRUE(frame.statusBar()->isVisible());
        // Menu and status bar come back in both rounds, but the tool bar follows toolBarWanted and
        // stays hidden in the second.
        EXPECT_EQ(tools->isVisible(), wanted);
    }
    EXPECT_EQ(left, 2);
}

}  // namespace
}  // namespace tavix
