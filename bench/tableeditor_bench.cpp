// Tavixed's speed as a user feels it, on the offscreen platform, on a table
// of 100,000 rows in a local "USER.db": opening the table to its first
// screen (the window, the first block of rows, the painted grid), moving to
// the last row (every row read), and saving an edited row (its transaction,
// the row read back, the repaint).
// Run: scripts/bench, or BUILD/bench/tableeditor_bench [work folder].
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "definitions/profile.h"
#include "definitions/tablemodel.h"
#include "tableeditor/datacontrol.h"
#include "tableeditor/datagrid.h"
#include "tableeditor/frmmain.h"
#include "tableeditor/frmopen.h"
#include "tableeditor/frmtable.h"
#include "tableeditor/messages.h"
#include "tableeditor/startup.h"

using namespace tavix;
using namespace tavix::tableeditor;

namespace {

constexpr int Rows = 100000;

bool MakeInstallation(const QString& folder) {
    if (!WriteProfileString(folder + "/TAVIX.INI", "SYSTEM", "CONNECT", "false")) return false;
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench-make");
        db.setDatabaseName(folder + "/USER.db");
        ok = db.open();
        QSqlQuery q(db);
        ok = ok && q.exec("CREATE TABLE 材料 (コード TEXT PRIMARY KEY, 区分 TEXT, 品名 TEXT, 規格 TEXT, 単位 TEXT, 単価 INTEGER)");
        ok = ok && db.transaction();
        ok = ok && q.prepare("INSERT INTO 材料 VALUES (?, ?, ?, ?, ?, ?)");
        const char* const kinds[] = {"床", "壁", "天井", "建具", "共通"};
        for (int i = 0; ok && i < Rows; ++i) {
            q.addBindValue(QStringLiteral("M-%1").arg(i, 6, 10, QLatin1Char('0')));
            q.addBindValue(QString::fromUtf8(kinds[i % 5]));
            q.addBindValue(QStringLiteral("品名 %1 タイルカーペット").arg(i));
            q.addBindValue(QStringLiteral("500×500 ループパイル %1mm").arg(i % 12));
            q.addBindValue(QStringLiteral("㎡"));
            q.addBindValue(1000 + i % 9000);
            ok = q.exec();
        }
        ok = ok && db.commit();
        if (!ok) std::fprintf(stderr, "making the table failed: %s\n", q.lastError().text().toUtf8().constData());
        db.close();
    }
    QSqlDatabase::removeDatabase("bench-make");
    return ok;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Percentile90(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() * 9 / 10];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ApplyFonts();
    QTemporaryDir temp(argc > 1 ? QString::fromLocal8Bit(argv[1]) + "/tavixed-bench-XXXXXX"
                                : QDir::tempPath() + "/tavixed-bench-XXXXXX");
    if (!temp.isValid() || !MakeInstallation(temp.path())) return 1;
    // Nothing here asks; the messages would be errors.
    SetMessageHandler([](const MessageRequest& r) {
        std::fprintf(stderr, "message: %s\n", r.text.toUtf8().constData());
        return MsgAnswer::Ok;
    });

    TfrmMain frmMain(temp.path());
    frmMain.FormLoad();
    frmMain.resize(1280, 900);
    frmMain.show();
    QApplication::processEvents();

    // Opening to the first painted screen, five times over.
    std::vector<double> opens;
    QElapsedTimer clock;
    for (int k = 0; k < 5; ++k) {
        clock.restart();
        TfrmTable* form = frmMain.OpenTable(0);
        if (!form) return 1;
        form->dbgrdTable->viewport()->repaint();
        QApplication::processEvents();
        opens.push_back(clock.nsecsElapsed() / 1e6);
        if (k < 4) {
            frmMain.mdiArea->closeAllSubWindows();
            QApplication::processEvents();
        }
    }
    TfrmTable* form = frmMain.TableWindows().last();
    TTableModel* rs = form->Recordset();
    const int firstRows = rs->rowCount();

    clock.restart();
    form->datTable->btnLast->click();
    form->dbgrdTable->viewport()->repaint();
    const double last = clock.nsecsElapsed() / 1e6;
    const int allRows = rs->rowCount();

    // A price typed into rows all over the table; each row then saved as
    // leaving it saves it, and what changed repainted.
    std::vector<double> commits;
    std::vector<double> repaints;
    for (int k = 0; k < 200; ++k) {
        const int row = (k * 7919) % allRows;
        form->dbgrdTable->setCurrentIndex(rs->index(row, 5));
        if (!rs->setData(rs->index(row, 5), QString::number(2000 + k))) return 1;
        QApplication::processEvents();
        clock.restart();
        if (!form->SaveRow()) return 1;
        QApplication::processEvents();
        commits.push_back(clock.nsecsElapsed() / 1e6);
        clock.restart();
        form->dbgrdTable->viewport()->repaint();
        repaints.push_back(clock.nsecsElapsed() / 1e6);
    }

    // The floor: the same one-row transaction straight through Qt SQL, on the
    // same file, most of it the disk's durable commit.
    std::vector<double> floor;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench-floor");
        db.setDatabaseName(temp.path() + "/USER.db");
        if (!db.open()) return 1;
        for (int k = 0; k < 50; ++k) {
            clock.restart();
            db.transaction();
            QSqlQuery q(db);
            q.prepare("UPDATE 材料 SET 単価 = ? WHERE rowid = ?");
            q.addBindValue(3000 + k);
            q.addBindValue(1 + (k * 7919) % Rows);
            q.exec();
            db.commit();
            floor.push_back(clock.nsecsElapsed() / 1e6);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("bench-floor");

    std::printf("open a 100,000-row table to its first screen  %.1f ms median (max %.1f ms; target <= 200), %d rows read\n",
                Median(opens), *std::max_element(opens.begin(), opens.end()), firstRows);
    std::printf("move to the last row (all rows read)          %.0f ms, %d rows\n", last, allRows);
    std::printf("save an edited row + repaint                  %.2f ms median (90th %.2f ms, max %.2f ms; target <= 20)\n",
                Median(commits), Percentile90(commits), *std::max_element(commits.begin(), commits.end()));
    std::printf("  floor: the bare one-row transaction         %.2f ms median (the file system's commit)\n", Median(floor));
    std::printf("repaint the whole grid                        %.2f ms median (90th %.2f ms)\n", Median(repaints),
                Percentile90(repaints));
    SetMessageHandler(nullptr);
    frmMain.mdiArea->closeAllSubWindows();
    return 0;
}
