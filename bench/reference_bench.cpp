// The table reference on a generated master table of 100,000 rows: the
// first screen of the grid after its group is selected, a repaint scrolled
// to the last record, and a field drop-down list of 10,000 values opening
// (offscreen, SQLite).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTreeWidget>

#include "definitions/database.h"
#include "definitions/settings.h"
#include "reference/master.h"
#include "reference/popupgrid.h"

using namespace tavix;
using Clock = std::chrono::steady_clock;

namespace {

// The clock is read during the call, so pass the start point and call this right after the
// measured work. The result keeps fractions of a millisecond.
double Ms(Clock::time_point a) { return std::chrono::duration<double, std::milli>(Clock::now() - a).count(); }

// Takes a copy, so sorting leaves the caller's samples in order. The vector must not be empty. 15
// samples give index 7, the true middle; 300 give index 150, the upper of the two middle ones.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Reports the failing statement itself and returns false, so the && chain in Generate stops at the
// first error.
bool Run(QSqlQuery& q, const QString& sql) {
    if (q.exec(sql)) return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

// USER.db with the master table 資材 (100,000 rows), a list of 10,000
// values, and the groups that show them.
bool Generate(const QString& path, int rows, int values) {
    // An old file would still hold the tables, and CREATE TABLE would fail on them.
    QFile::remove(path);
    bool ok = true;
    {
        // Connection and query live in this inner block so that both are destroyed before
        // removeDatabase drops the name "generate".
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "generate");
        db.setDatabaseName(path);
        if (!db.open()) return false;
        QSqlQuery q(db);
        // Group 1 is the parent of groups 2 and 3 and has no query of its own. Group 3 narrows 資材
        // to 区分 壁, which the loop below gives to every fifth row, 20,000 of 100,000.
        ok = Run(q, "CREATE TABLE 資材 (コード TEXT, 区分 TEXT, 品名 TEXT, 規格 TEXT, 単位 TEXT, 単価 INTEGER)") &&
             Run(q, "CREATE TABLE 値一覧 (値 TEXT)") &&
             Run(q, "CREATE TABLE sysfilter (id INTEGER, parent INTEGER, \"row\" INTEGER, groupname TEXT, "
                    "fieldname TEXT, value TEXT, querystring TEXT)") &&
             Run(q, "INSERT INTO sysfilter VALUES (1, 0, 1, 'マスター', NULL, NULL, NULL)") &&
             Run(q, "INSERT INTO sysfilter VALUES (2, 1, 1, '資材', NULL, NULL, '資材')") &&
             Run(q, "INSERT INTO sysfilter VALUES (3, 1, 2, '資材 壁', '区分', '壁', '資材')");
        const char* kinds[] = {"床", "壁", "天井", "建具", "共通"};
        const char* units[] = {"㎡", "m", "枚", "本", "式"};
        // One transaction holds all the inserts; otherwise SQLite would commit each row on its
        // own, which is far slower.
        db.transaction();
        ok = ok && q.prepare("INSERT INTO 資材 VALUES (?, ?, ?, ?, ?, ?)");
        for (int i = 0; ok && i < rows; ++i) {
            // Padding to six digits makes text order equal number order: i = 0 gives M-000001 and
            // i = 99999 gives M-100000.
            q.addBindValue(QStringLiteral("M-%1").arg(i + 1, 6, 10, QLatin1Char('0')));
            q.addBindValue(QString::fromUtf8(kinds[i % 5]));
            q.addBindValue(QStringLiteral("資材品名 %1 号").arg(i + 1));
            q.addBindValue(QStringLiteral("規格 %1×%2 mm").arg(100 + i % 900).arg(10 + i % 40));
            q.addBindValue(QString::fromUtf8(units[i % 5]));
            // Prices spread over 100 to 90099. The largest product, 99999 * 37 = 3,699,963, fits
            // an int.
            q.addBindValue(100 + (i * 37) % 90000);
            ok = q.exec();
        }
        ok = ok && q.prepare("INSERT INTO 値一覧 VALUES (?)");
        for (int i = 0; ok && i < values; ++i) {
            q.addBindValue(QStringLiteral("値 %1").arg(i + 1));
            ok = q.exec();
        }
        // The commit stands first so that it runs even after a failed insert and ends the
        // transaction before the close.
        ok = db.commit() && ok;
        db.close();
    }
    QSqlDatabase::removeDatabase("generate");
    return ok;
}

// Looks through the direct children of the first top item, not deeper. An empty tree or an unknown
// name gives null, which main checks.
QTreeWidgetItem* Group(TMaster& m, const QString& name) {
    QTreeWidgetItem* top = m.trvFilter->topLevelItem(0);
    for (int i = 0; top && i < top->childCount(); ++i)
        if (top->child(i)->text(0) == name) return top->child(i);
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which chooses its platform plugin when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
    // Generate deletes and rebuilds USER.db in this folder, so it must not be one whose data
    // matters.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const int rows = 100000, values = 10000;

    auto a = Clock::now();
    if (!Generate(QDir(folder).filePath("USER.db"), rows, values)) return 1;
    std::printf("reference: generated %d master rows and %d list values in %.0f ms\n", rows, values, Ms(a));

    TSettings settings;
    settings.ProgramFolder = folder;
    settings.SettingsFile = QDir(folder).filePath("TAVIX.INI");
    TDBConnection db;
    QString error;
    if (!db.OpenUserDb(settings, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    TMaster master(db);
    master.resize(760, 420);
    master.ShowWindow();
    // Lets the pending show and layout events run now, so they don't fall into the first
    // measurement.
    app.processEvents();
    QTreeWidgetItem* all = Group(master, QStringLiteral("資材"));
    QTreeWidgetItem* walls = Group(master, QStringLiteral("資材 壁"));
    QTreeWidgetItem* top = master.trvFilter->topLevelItem(0);
    if (!all || !walls || !top) return 1;

    // Selecting the group until its first screen is painted.
    auto firstScreen = [&](QTreeWidgetItem* group) {
        std::vector<double> t;
        for (int i = 0; i < 15; ++i) {
            // Selecting an item that is already current changes nothing, so each round first moves
            // away. This happens before the clock starts.
            master.trvFilter->setCurrentItem(top);  // a group without a query
            auto s = Clock::now();
            master.trvFilter->setCurrentItem(group);
            // repaint() paints before it returns, while update() would only post a request and
            // leave the painting out of the time.
            master.grdMaster->viewport()->repaint();
            t.push_back(Ms(s));
        }
        return Median(t);
    };
    const double allMs = firstScreen(all);
    // Taken before the next group is selected, because the same model then holds that group's
    // rows.
    const int shown = master.Model()->rowCount();
    const double wallsMs = firstScreen(walls);
    const int wallRows = master.Model()->rowCount();
    master.trvFilter->setCurrentItem(all);

    a = Clock::now();
    // Timed once and not as a median, since later scrolls no longer have the rows to read.
    master.grdMaster->scrollToBottom();
    master.grdMaster->viewport()->repaint();
    const double toEnd = Ms(a);
    std::vector<double> t;
    for (int i = 0; i < 300; ++i) {
        auto s = Clock::now();
        master.grdMaster->viewport()->repaint();
        t.push_back(Ms(s));
    }
    const double atEnd = Median(t);
    // The index fits because the full group was selected again above; shown was counted for that
    // group.
    const QString last = master.grdMaster->model()->index(shown - 1, 0).data().toString();

    std::printf("select group of %d rows, first screen painted: median %.2f ms\n", shown, allMs);
    std::printf("select filtered group (%d rows, LIKE prefix, ORDER BY), first screen: median %.2f ms\n", wallRows,
                wallsMs);
    std::printf("scroll to the last record (%s) the first time, reading every row: %.1f ms\n", qPrintable(last),
                toEnd);
    std::printf("repaint scrolled to the last record: median %.3f ms\n", atEnd);

    // The drop-down list of a field of 10,000 values, one and four columns.
    QWidget host;
    // Declared after its parent, so it is destroyed first and the host does not delete a stack
    // object.
    QLineEdit editor(&host);
    host.resize(300, 60);
    host.show();
    app.processEvents();
    for (int cols : {1, 4}) {
        TClass column;
        column.Reference = "値一覧";
        column.Cols = cols;
        std::vector<double> open;
        for (int i = 0; i < 15; ++i) {
            auto s = Clock::now();
            TPopupGrid* list = TPopupGrid::OpenForField(db.UserDb(), column, 18, &editor, &host, {});
            if (!list) return 1;
            list->viewport()->repaint();
            open.push_back(Ms(s));
            TPopupGrid::CloseCurrent();
            // Objects released with deleteLater wait for an event loop, and none runs here.
            // Sending their events now, outside the timing, keeps closed lists from piling up over
            // the rounds.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::printf("drop-down list of %d values in %d column(s) opened and painted: median %.2f ms\n", values, cols,
                    Median(open));
    }
    if (argc > 2) master.grab().save(QString::fromLocal8Bit(argv[2]));
    return 0;
}
