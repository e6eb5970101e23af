// The open and save dialogs as the user sees them: our files' type names and
// columns wide enough to read.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "../qt_printers.h"
#include "document/filedialogs.h"

using namespace tavix;

TEST(FileDialogs, OurFilesAreNamedAsTheDesktopsMimeTypesNameThem) {
    const struct {
        const char* file;
        const char* type;
    } cases[] = {
        {"見積.rsf", "Tavix ドキュメント"},
        {"OLD.RSF", "Tavix ドキュメント"},  // globs match whatever the case, as the desktop's do
        {"ひな形.rst", "Tavix テンプレート"},
        {"見積.rsf.bak", ""},
        {"rsf", ""},
        {"page.html", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DocumentTypeName(QString::fromUtf8(c.file)), QString::fromUtf8(c.type)) << c.file;
}

namespace {

struct Seen {
    bool shown = false;
    QStringList types;     // the type column of our files and folders
    QStringList dates;
    QStringList cut[4];    // texts wider than their column, by column
    int hiddenBy = -1;     // how far the columns reach beyond the view
    bool withinScreen = false;
};

// Opens the real dialog on a folder holding files of those names and reads
// what its detail view shows once the folder is read.
Seen OpenOn(const QStringList& names, const QString& folder = QString()) {
    Seen seen;
    QTemporaryDir dir;
    if (!folder.isEmpty()) QDir(dir.path()).mkdir(folder);
    for (const QString& n : names) {
        QFile f(dir.filePath(n));
        if (!f.open(QIODevice::WriteOnly)) return seen;
        f.write(QByteArray(21 * 1024 + 517, 'x'));
    }
    const FileDialogHandler old = SetFileDialogHandler({});
    FileDialogRequest ask;
    ask.title = QStringLiteral("ﾌｧｲﾙを開く");
    ask.folder = dir.path();
    ask.filter = QStringLiteral("全てのﾌｧｲﾙ|*.*");
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll.stop();
        seen.shown = true;
        auto* view = dialog->findChild<QTreeView*>("treeView");
        QAbstractItemModel* model = view && view->isVisible() ? view->model() : nullptr;
        const int entries = static_cast<int>(names.size()) + (folder.isEmpty() ? 0 : 1);
        if (!model || !QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) == entries; }, 3000)) {
            dialog->reject();
            return;
        }
        QTest::qWait(100);  // the columns are fitted once the folder is read
        const QHeaderView* header = view->header();
        const QFontMetrics fm(view->font());
        const int icon = view->style()->pixelMetric(QStyle::PM_SmallIconSize);
        for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
            const QModelIndex row = model->index(r, 0, view->rootIndex());
            const QString name = row.data().toString();
            if (name.endsWith(".rsf") || name.endsWith(".rst") || name == folder)
                seen.types << row.siblingAtColumn(2).data().toString();
            seen.dates << row.siblingAtColumn(3).data().toString();
            for (int c = 0; c < 4; ++c) {
                const QString text = row.siblingAtColumn(c).data().toString();
                if (header->sectionSize(c) < fm.horizontalAdvance(text) + (c == 0 ? icon : 0)) seen.cut[c] << text;
            }
        }
        seen.hiddenBy = view->horizontalScrollBar()->maximum();
        seen.withinScreen = dialog->screen()->availableGeometry().width() >= dialog->width();
        dialog->reject();
    });
    poll.start(10);
    const FileDialogAnswer answer = AskFile(nullptr, ask);
    SetFileDialogHandler(old);
    if (answer.accepted) seen.shown = false;
    return seen;
}

}  // namespace

TEST(FileDialogs, OpenDialogShowsNameSizeTypeAndDateInFull) {
    const Seen seen = OpenOn({QStringLiteral("事務所改修見積（第二期・追加変更分）.rsf"), QStringLiteral("内装ひな形.rst"),
                              QStringLiteral("a.rsf")},
                             QStringLiteral("Template"));
    ASSERT_TRUE(seen.shown);
    QStringList types = seen.types;
    types.sort();
    EXPECT_EQ(types, (QStringList{"Tavix テンプレート", "Tavix ドキュメント", "Tavix ドキュメント", "ファイル フォルダー"}));
    // Dates as a Japanese desktop writes them, whatever the system locale.
    ASSERT_EQ(seen.dates.size(), 4);
    const QRegularExpression japanese(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{1,2}:\\d{2}$"));
    for (const QString& d : seen.dates) EXPECT_TRUE(japanese.match(d).hasMatch()) << d.toStdString();
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(seen.cut[c].isEmpty()) << c << ": " << seen.cut[c].join(", ").toStdString();
    EXPECT_EQ(seen.hiddenBy, 0);
}

TEST(FileDialogs, ANameLongerThanTheScreenGivesWayToTheOtherColumns) {
    const QString endless = QString(QStringLiteral("事務所改修見積")).repeated(10) + ".rsf";
    const Seen seen = OpenOn({endless, QStringLiteral("a.rsf")});
    ASSERT_TRUE(seen.shown);
    EXPECT_TRUE(seen.withinScreen);
    EXPECT_EQ(seen.cut[0], QStringList{endless});
    for (int c = 1; c < 4; ++c) EXPECT_TRUE(seen.cut[c].isEmpty()) << c << ": " << seen.cut[c].join(", ").toStdString();
}

// A name typed without its extension gets the chosen type's before the dialog
// asks about replacing a file, so an existing document is never overwritten
// without the question.
TEST(FileDialogs, SaveAsksBeforeReplacingTheFileTheTypedNameBecomes) {
    QTemporaryDir dir;
    for (const QString& n : {QStringLiteral("既存.rsf"), QStringLiteral("ひな形.rst")}) {
        QFile f(dir.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const FileDialogHandler old = SetFileDialogHandler({});
    // Typed into the name box, with no file of the list chosen.
    const auto type = [](QFileDialog* dialog, const QString& name) {
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(name);
        for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>())
            if (view->selectionModel()) view->selectionModel()->clearSelection();
    };
    const struct {
        int filter;
        QString typed, asked, saved;
    } cases[] = {
        {0, QStringLiteral("既存"), QStringLiteral("既存.rsf"), QStringLiteral("新規.rsf")},
        {1, QStringLiteral("ひな形"), QStringLiteral("ひな形.rst"), QStringLiteral("新規.rst")},
        {2, QStringLiteral("既存"), QStringLiteral("既存.rsf"), QStringLiteral("新規.rsf")},
    };
    for (const auto& c : cases) {
        FileDialogRequest ask;
        ask.save = true;
        ask.title = QStringLiteral("ﾌｧｲﾙ名を付けて保存");
        ask.folder = dir.path();
        ask.filter = DocumentFilter(DocumentFilterTail::AllFiles);
        ask.filterIndex = c.filter;
        QStringList questions;
        int step = 0, ticks = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (++ticks > 500) {  // gone astray: end it rather than hang
                if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
                return;
            }
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (step == 0 && dialog) {
                // The existing file's name, without its extension: the dialog asks; No keeps it open.
                type(dialog, c.typed);
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                step = 1;
            } else if (step == 1 && box) {
                questions << box->text();
                box->button(QMessageBox::No)->click();
                step = 2;
            } else if (step == 2 && dialog) {
                type(dialog, QStringLiteral("新規"));
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                step = 3;
            } else if (step == 3 && box) {
                box->button(QMessageBox::No)->click();  // asked about a file that does not exist
                questions << box->text();
            }
        });
        poll.start(10);
        const FileDialogAnswer answer = AskFile(nullptr, ask);
        poll.stop();
        ASSERT_EQ(questions.size(), 1) << c.filter << ": " << questions.join(" / ").toStdString();
        EXPECT_TRUE(questions[0].contains(c.asked)) << questions[0].toStdString();
        EXPECT_TRUE(answer.accepted);
        EXPECT_EQ(QFileInfo(answer.path).fileName(), c.saved);
    }
    SetFileDialogHandler(old);
}
