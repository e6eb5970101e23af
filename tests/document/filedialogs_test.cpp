// The open and save dialogs as the user sees them: our files' type names and
// columns wide enough to read.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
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

TEST(FileDialogs, ASaveDialogAsksBeforeReplacingTheFileItsSuffixNames) {
    QTemporaryDir dir;
    {
        QFile f(dir.filePath("見積.pdf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    const FileDialogHandler old = SetFileDialogHandler({});
    // The name typed without its suffix; the replace question, if any, answered with no.
    auto save = [&](const QString& typed, QString* asked) {
        FileDialogRequest ask;
        ask.save = true;
        ask.title = QStringLiteral("PDF で保存");
        ask.folder = dir.path();
        ask.filter = QStringLiteral("PDF ﾌｧｲﾙ (*.pdf)|*.pdf");
        ask.defaultSuffix = QStringLiteral("pdf");
        bool typedIn = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && !typedIn) {
                auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                if (!name) return;
                typedIn = true;
                name->setText(typed);
                // Queued: the question runs a loop of its own, in which this timer must still fire.
                QMetaObject::invokeMethod(name, [name] { QTest::keyClick(name, Qt::Key_Return); }, Qt::QueuedConnection);
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                *asked = box->text();
                box->button(QMessageBox::No)->click();
                QTimer::singleShot(0, [] {
                    if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) d->reject();
                });
            }
        });
        poll.start(10);
        return AskFile(nullptr, ask);
    };
    QString asked;
    FileDialogAnswer a = save(QStringLiteral("見積"), &asked);
    EXPECT_FALSE(a.accepted) << a.path.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("見積.pdf"))) << asked.toStdString();
    asked.clear();
    a = save(QStringLiteral("新しい見積"), &asked);
    EXPECT_TRUE(a.accepted);
    EXPECT_TRUE(asked.isEmpty()) << asked.toStdString();
    EXPECT_EQ(a.path.toStdString(), dir.filePath("新しい見積.pdf").toStdString());
    SetFileDialogHandler(old);
    QFile kept(dir.filePath("見積.pdf"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept"));
}
