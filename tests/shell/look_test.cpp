// How the editor looks as a desktop program: Qt's Japanese texts, the tool
// bar's pictures, and the frame's placement by its outer frame.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QWindow>

#include <memory>

#include "../qt_printers.h"
#include "definitions/settings.h"
#include "document/docnames.h"
#include "document/messagebox.h"
#include "shell/frameplacer.h"
#include "shell/mdiform.h"
#include "shell/toolbaricons.h"
#include "definitions/translations.h"

using namespace tavix;

namespace {

// Installs Qt's translations for one test and takes them away afterwards.
struct Translated : ::testing::Test {
    QtTranslations qt;
    // A default-constructed QLocale is a copy of the current default locale. As a member it is
    // taken before SetUp runs, so it holds the locale from before the install.
    QLocale oldLocale;
    void SetUp() override { qt = InstallQtTranslations(*qApp); }
    void TearDown() override {
        // When the catalogue fails to load the pointer is null and there is nothing to remove.
        // Otherwise the translator belongs to this fixture, which takes it out of the application
        // before deleting it.
        if (qt.Translator) {
            QCoreApplication::removeTranslator(qt.Translator);
            delete qt.Translator;
        }
        // Runs even when no translator was installed, because the default locale is
        // application-wide and would leak into later tests.
        QLocale::setDefault(oldLocale);
    }
};

// Sorted, so that a comparison does not depend on the order in which a box lists its buttons,
// which can follow the platform's layout.
QStringList ButtonTexts(const QList<QAbstractButton*>& buttons) {
    QStringList out;
    for (QAbstractButton* b : buttons) out << b->text();
    out.sort();
    return out;
}

}  // namespace

TEST_F(Translated, QtsOwnTextsAreJapaneseWhateverTheLocale) {
    // Stops here when the catalogue is missing, showing the reported problem instead of a row of
    // wrong texts below.
    ASSERT_TRUE(qt.Translator) << qt.Problem.toStdString();
    EXPECT_EQ(QLocale().language(), QLocale::Japanese);

    // Built after SetUp has installed the translator, since the standard buttons get their texts
    // when they are created.
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel |
                         QDialogButtonBox::Ok | QDialogButtonBox::Save);
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text(), "はい(&Y)");
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text(), "いいえ(&N)");
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "キャンセル");
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), "保存");

    // Qt's own file dialog, as the program shows it.
    QFileDialog dialog(nullptr, QStringLiteral("ﾌｧｲﾙを開く"), QDir::tempPath());
    // A native dialog has no Qt child widgets, so the label looked up next would not be found.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* types = dialog.findChild<QLabel*>("fileTypeLabel");
    ASSERT_TRUE(types);
    EXPECT_EQ(types->text(), "ファイルの種類:");

    // A line edit's context menu.
    QLineEdit edit;
    // The caller owns the menu returned here, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList items;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) items << a->text();
    // Without this check an empty menu would pass, as the loop below would have nothing to test.
    ASSERT_FALSE(items.isEmpty());
    for (const QString& t : items) EXPECT_FALSE(t.contains("Undo") || t.contains("Paste")) << t.toStdString();
}

TEST(Translations, AMissingCatalogueIsReportedAndLeavesNothingInstalled) {
    const QLocale oldLocale;
    QTemporaryDir empty;
    const QtTranslations qt = InstallQtTranslations(*qApp, empty.path());
    EXPECT_EQ(qt.Translator, nullptr);
    EXPECT_EQ(qt.Problem, empty.path() + "/qt_ja.qm を読み込めません");
    QDialogButtonBox box(QDialogButtonBox::Yes);
    // The English source text shows that no translator answers. It would read "はい(&Y)" if one were
    // still installed.
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text(), "&Yes");
    QLocale::setDefault(oldLocale);
}

// The one message helper shows the Japanese desktop's buttons, with or
// without Qt's translations, and answers with the button pressed.
TEST(MessageBoxButtons, JapaneseTextsAndTheAnswerOfEachButton) {
    // With an empty handler ShowMessage opens a real box, which the timer below can find. The call
    // returns the previous handler, which goes back at the end.
    const MessageHandler old = SetMessageHandler({});
    const struct {
        MsgButtons buttons;
        QStringList texts;
        const char* press;
        MsgAnswer answer;
    } cases[] = {
        {MsgButtons::Ok, {"OK"}, "OK", MsgAnswer::Ok},
        {MsgButtons::YesNo, {"いいえ(&N)", "はい(&Y)"}, "いいえ(&N)", MsgAnswer::No},
        {MsgButtons::YesNoCancel, {"いいえ(&N)", "キャンセル", "はい(&Y)"}, "はい(&Y)", MsgAnswer::Yes},
        {MsgButtons::YesNoCancel, {"いいえ(&N)", "キャンセル", "はい(&Y)"}, "キャンセル", MsgAnswer::Cancel},
    };
    for (const auto& c : cases) {
        QStringList shown;
        // Queued before ShowMessage is called. That call blocks in the box's own event loop, where
        // the timer fires, records the texts and clicks a button, which lets ShowMessage return.
        // If no message box is active, shown stays empty and the comparison fails.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            shown = ButtonTexts(box->buttons());
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QString::fromUtf8(c.press)) b->click();
        });
        // The table row is const, so a copy is sorted, in the same order ButtonTexts uses.
        QStringList expected = c.texts;
        expected.sort();
        const MsgAnswer answer = ShowMessage(nullptr, QStringLiteral("保存しますか？"), MsgIcon::Question, c.buttons);
        EXPECT_EQ(shown, expected) << c.press;
        EXPECT_EQ(answer, c.answer) << c.press;
    }
    SetMessageHandler(old);
}

namespace {

// The share of a picture's pixels that are not transparent.
double Covered(const QImage& image) {
    // Any alpha above zero counts, however faint. For a 20 by 20 picture the limit of 0.08 used
    // below means 32 of 400 pixels, so at least 33 must be drawn. A null image gives 0.0 / 0,
    // which is NaN and fails a greater-than check.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) ++n;
    return double(n) / (image.width() * image.height());
}

// A desktop icon theme made for one test: a picture for "edit-cut" and one for
// the bare "format", which must not stand in for "format-justify-left".
struct TestTheme : ::testing::Test {
    QTemporaryDir dir;
    // The member initialisers save the application-wide icon settings before SetUp replaces them.
    QStringList oldPaths = QIcon::themeSearchPaths();
    QString oldTheme = QIcon::themeName();

    void SetUp() override {
        QDir root(dir.path());
        root.mkpath("look-test/16x16/actions");
        QFile index(root.filePath("look-test/index.theme"));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=look-test\nDirectories=16x16/actions\n\n"
                    "[16x16/actions]\nSize=16\nContext=Actions\nType=Fixed\n");
        // Closing writes the buffered text to disk before the theme is looked up.
        index.close();
        // A solid magenta fill makes a picture taken from this theme recognisable by a single
        // pixel.
        for (const char* name : {"edit-cut", "format"}) {
            QImage picture(16, 16, QImage::Format_ARGB32);
            picture.fill(Qt::magenta);
            ASSERT_TRUE(picture.save(root.filePath(QStringLiteral("look-test/16x16/actions/%1.png").arg(name))));
        }
        QIcon::setThemeSearchPaths({dir.path()});
        QIcon::setThemeName("look-test");
    }
    // GoogleTest calls this even when an ASSERT in SetUp has failed, so the saved settings come
    // back in that case too.
    void TearDown() override {
        QIcon::setThemeSearchPaths(oldPaths);
        QIcon::setThemeName(oldTheme);
    }
};

}  // namespace

TEST(ToolBarIcons, OwnDrawingsExistDifferAndScale) {
    // Holds the raw pixels of each 20-pixel drawing, so two buttons with identical pictures are
    // caught.
    QSet<QByteArray> seen;
    for (const ToolBarIconName& n : ToolBarIconNames()) {
        const QString own = QStringLiteral(":/toolbar/%1.svg").arg(QLatin1String(n.Own));
        ASSERT_TRUE(QFile::exists(own)) << n.Own;
        const QIcon icon = OwnToolBarIcon(QLatin1String(n.Button));
        for (int size : {20, 40}) {
            // Drawn by the SVG engine at the size asked, not a small picture blown up.
            const QImage image = icon.pixmap(QSize(size, size)).toImage();
            // QIcon may return a smaller pixmap than requested, so an exact match at both sizes
            // shows that the drawing scales.
            ASSERT_EQ(image.size(), QSize(size, size)) << n.Own;
            EXPECT_GT(Covered(image), 0.08) << n.Own << " at " << size;
            if (size == 20) {
                // This constructor copies the pixels, so the entry in the set stays valid after
                // the image is gone.
                const QByteArray bits(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
                EXPECT_FALSE(seen.contains(bits)) << n.Own << " looks like another button's picture";
                seen.insert(bits);
            }
        }
    }
    EXPECT_TRUE(ToolBarIcon("NoSuchButton").isNull());
}

TEST_F(TestTheme, TheDesktopThemeComesFirstByTheExactName) {
    const QIcon cut = ToolBarIcon("Cut");
    EXPECT_EQ(cut.name(), "edit-cut");
    EXPECT_EQ(cut.pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::magenta));
    // The theme has no "format-justify-left": our drawing, not the theme's "format".
    const QImage left = ToolBarIcon("btnLeft").pixmap(20).toImage();
    // Qt's theme lookup shortens a missing name at its dashes: "format-justify-left", then
    // "format-justify", then "format". Accepting that result would show the magenta picture here.
    EXPECT_EQ(left, OwnToolBarIcon("btnLeft").pixmap(20).toImage());
    EXPECT_NE(left.pixelColor(10, 4), QColor(Qt::magenta));
    // Buttons without a freedesktop name always show our drawing.
    EXPECT_EQ(ToolBarIcon("btnSheet").pixmap(20).toImage(), OwnToolBarIcon("btnSheet").pixmap(20).toImage());
}

TEST(ToolBarIcons, ABareWindowManagerBorrowsAdwaitaWhenInstalled) {
    const QStringList oldPaths = QIcon::themeSearchPaths();
    const QString oldTheme = QIcon::themeName();
    QTemporaryDir dir;
    // A folder with an index file that lists no directories is enough to count as installed. The
    // theme needs no pictures for this test.
    QDir(dir.path()).mkpath("Adwaita");
    QFile index(QDir(dir.path()).filePath("Adwaita/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Adwaita\nDirectories=\n");
    index.close();
    QIcon::setThemeSearchPaths({dir.path()});
    // An empty name and the bare "hicolor" give way to Adwaita. "breeze" is kept although the
    // search path holds no such theme.
    const struct {
        const char* desktop;
        const char* chosen;
    } cases[] = {{"", "Adwaita"}, {"hicolor", "Adwaita"}, {"breeze", "breeze"}};
    for (const auto& c : cases) {
        QIcon::setThemeName(c.desktop);
        ChooseIconTheme();
        EXPECT_EQ(QIcon::themeName(), c.chosen) << c.desktop;
    }
    // Without Adwaita nothing changes.
    QIcon::setThemeSearchPaths({QDir::tempPath() + "/no-icons-here"});
    // The loop ended on "breeze", which is kept in any case, so "hicolor" has to be set again for
    // this check to mean something.
    QIcon::setThemeName("hicolor");
    ChooseIconTheme();
    EXPECT_EQ(QIcon::themeName(), "hicolor");
    QIcon::setThemeSearchPaths(oldPaths);
    QIcon::setThemeName(oldTheme);
}

namespace {

// Lets the window system's answers arrive until cond holds (at most 2 s); the
// expectations that follow say what was wrong when it never did.
template <class F>
void WaitUntil(F cond, int ms) {
    static_cast<void>(QTest::qWaitFor(cond, ms));
}

struct Frame : ::testing::Test {
    QTemporaryDir dir;
    TSettings settings;
    // Declared last and so destroyed first, before the settings and the temporary folder it was
    // built with.
    std::unique_ptr<TMDIForm> frame;
    void SetUp() override {
        settings.ProgramFolder = dir.path();
        settings.BaseName = "TAVIX";
        frame = std::make_unique<TMDIForm>(settings);
    }
    // Uses the program's own FramePlacement with the metrics of the frame's style. The tests
    // therefore check that the window obeys the calculation, not the calculation itself.
    QRect Expected(const QSize& screen) const {
        return FramePlacement(screen, frame->style()->pixelMetric(QStyle::PM_TitleBarHeight),
                              frame->style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
    }
};

}  // namespace

TEST_F(Frame, EveryToolButtonShowsAPictureFromItsSharedAction) {
    auto* bar = frame->findChild<QToolBar*>("CoolBar1");
    ASSERT_TRUE(bar);
    int buttons = 0;
    for (QToolButton* b : bar->findChildren<QToolButton*>()) {
        if (b->objectName().isEmpty() || !b->defaultAction()) continue;  // the bar's own extension button
        ++buttons;
        const QIcon icon = b->icon();
        ASSERT_FALSE(icon.isNull()) << b->objectName().toStdString();
        EXPECT_GT(Covered(icon.pixmap(bar->iconSize()).toImage()), 0.08) << b->objectName().toStdString();
        // One picture per command: the button shows its action's, and menus keep to text.
        EXPECT_EQ(icon.cacheKey(), b->defaultAction()->icon().cacheKey()) << b->objectName().toStdString();
        EXPECT_FALSE(b->defaultAction()->isIconVisibleInMenu()) << b->objectName().toStdString();
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly) << b->objectName().toStdString();
    }
    // The count catches a button missing from the table, and the loop after it catches a table
    // entry without a button.
    EXPECT_EQ(buttons, ToolBarIconNames().size());
    for (const ToolBarIconName& n : ToolBarIconNames()) EXPECT_TRUE(frame->Button(n.Button)) << n.Button;
}

TEST_F(Frame, TheOuterFrameGoesWhereThePlacementSays) {
    for (const QSize screen : {QSize(1024, 768), QSize(640, 480)}) {
        const QRect expected = Expected(screen);
        frame->PlaceOnScreen(screen);
        frame->show();
        // Once settled, the frame stands where it belongs (the start-up opens documents then).
        FramePlacer::Settle(frame.get());
        EXPECT_TRUE(frame->windowHandle()->isExposed());
        // The frame, title bar included, not the client area.
        EXPECT_EQ(frame->frameGeometry(), expected) << "client area " << ::testing::PrintToString(frame->geometry());
        EXPECT_NE(frame->geometry(), frame->frameGeometry()) << "the test platform draws a frame";
        EXPECT_TRUE(expected.contains(frame->geometry()));
        // The client area is the outer size less the margins. With margins of 4 left, right and
        // bottom and 24 on top, 640 by 480 would leave 632 by 452.
        EXPECT_EQ(frame->geometry().size(), expected.size().shrunkBy(FrameMargins(frame.get())));
        // Hidden so that the next round shows the same frame afresh, going from the larger screen
        // to the smaller.
        frame->hide();
    }
}

TEST_F(Frame, ThePlacementGivesWayToTheUsersSize) {
    frame->PlaceOnScreen(QSize(1024, 768));
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    const QRect first = Expected(QSize(1024, 768));
    // The first placement has to be finished before the resize below, or a late answer to it could
    // be mistaken for the user's change.
    WaitUntil([&] { return frame->frameGeometry() == first; }, 2000);
    ASSERT_EQ(frame->frameGeometry(), first);
    auto* placer = frame->findChild<FramePlacer*>();
    ASSERT_TRUE(placer);
    // Stands for the user: the size changes without going through PlaceOnScreen, and the placer is
    // expected to stop following.
    frame->resize(500, 400);
    WaitUntil([&] { return !placer->Following(); }, 2000);
    EXPECT_FALSE(placer->Following());
    frame->move(100, 50);
    // Gives the placer a chance to react to the move. If it were still following, it could put its
    // own size back.
    QApplication::processEvents();
    EXPECT_EQ(frame->size(), QSize(500, 400));
    // A later placement follows again.
    frame->PlaceOnScreen(QSize(640, 480));
    EXPECT_TRUE(placer->Following());
    WaitUntil([&] { return frame->frameGeometry() == QRect(0, 0, 640, 480); }, 2000);
    EXPECT_EQ(frame->frameGeometry(), QRect(0, 0, 640, 480));
}
