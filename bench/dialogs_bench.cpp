// Opening the settings dialogs on the sample installation, offscreen: each
// dialog built (reading what it shows from the files and databases), shown
// and painted once. The first opening and the median of later ones.
// Run: scripts/bench, or BUILD/bench/dialogs_bench [work folder] [sample folder].
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "definitions/columnsets.h"
#include "definitions/loader.h"
#include "shell/datasourcedialog.h"
#include "shell/fcol.h"
#include "shell/fcolitem.h"
#include "shell/finfo.h"
#include "shell/fmask.h"
#include "shell/foption.h"
#include "shell/startup.h"

using namespace tavix;

namespace {

// Milliseconds from construction to the first painted frame, then closed.
double OpenOnce(const std::function<QDialog*()>& make) {
    // Started before make() because the dialogs read their data while being built, and that is
    // part of what the user waits for.
    QElapsedTimer t;
    t.start();
    // Deletes the dialog on return, so each call builds a new one instead of showing an old one
    // again.
    std::unique_ptr<QDialog> d(make());
    d->show();
    QApplication::processEvents();
    // Paints at once rather than queuing a request, so the time read next includes a full paint.
    // Closing and deleting come after the reading.
    d->repaint();
    const double ms = t.nsecsElapsed() / 1e6;
    d->close();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SubstituteFonts();
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const QString sample = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(TAVIX_SAMPLE_DIR);
    // A copy, so that nothing of the sample changes.
    const QString folder = work + "/tavix-dialogs-bench";
    // QFile::copy does not overwrite an existing file, so a leftover folder would keep its old
    // copies.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QDir from(sample);
    // Copies the files directly in the sample folder; subfolders are left out.
    for (const QString& name : from.entryList(QDir::Files)) QFile::copy(from.filePath(name), folder + "/" + name);

    TSettings settings;
    settings.ReadAtStartup(folder);
    TDM dm;
    if (!dm.DataModule1Init(settings)) {
        std::fprintf(stderr, "loading failed: %s\n", dm.Report().ErrorText().toUtf8().constData());
        return 1;
    }
    // A reference into dm, used by the dialogs below, so dm must outlive them.
    const Definitions& defs = dm.Defs().Defs;
    QSqlDatabase system = dm.Db().SystemDb();
    QList<TColumnSet> sets;
    // Read once, outside the clock, so this query is not charged to the dialog that uses the sets.
    ReadColumnSets(system, sets);

    // Each make returns a new dialog on the heap, which OpenOnce takes over and deletes. Calls
    // such as Prepare stand inside the lambda so that they are timed too. The lambdas refer to the
    // locals above.
    const struct {
        const char* name;
        std::function<QDialog*()> make;
    } dialogs[] = {
        {"オプション (TfrmOption)", [&] { return new TfrmOption(settings, defs); }},
        {"マスク条件 (TfrmMask)", [&] {
             auto* m = new TfrmMask(defs);
             m->Prepare(QStringLiteral("数量"), QStringLiteral("単位='式'"));
             return m;
         }},
        {"データソースの設定 (TfrmOption)",
         [&] { return new TfrmOption(settings, defs, TfrmOption::Mode::DataSource); }},
        {"データ ソースの選択", [&] { return new TDataSourceDialog(); }},
        {"表示列グループの管理 (TCol)", [&] { return new TCol(system, defs.ClassDef); }},
        {"表示列の設定 (TColItem)", [&] {
             auto* c = new TColItem(system, defs.ClassDef);
             // With no column set in the database the dialog is opened without being prepared for
             // editing.
             if (!sets.isEmpty()) c->PrepareEdit(sets.first());
             return c;
         }},
        {"ユーザー情報設定 (TfrmInfo)", [&] { return new TfrmInfo(system); }},
    };
    constexpr int Runs = 21;
    std::printf("opening a dialog (target <= 100 ms): first, median of %d, max\n", Runs - 1);
    for (const auto& d : dialogs) {
        std::vector<double> ms;
        // The times stay in the order of the runs, because the first one, which may carry one-time
        // costs such as loading fonts, is reported separately.
        for (int i = 0; i < Runs; ++i) ms.push_back(OpenOnce(d.make));
        const double first = ms.front();
        // The remaining 20 times are sorted; index 20 / 2 = 10 is the upper of the two middle
        // values.
        std::vector<double> rest(ms.begin() + 1, ms.end());
        std::sort(rest.begin(), rest.end());
        std::printf("  %-34s %6.1f ms  %6.1f ms  %6.1f ms\n", d.name, first, rest[rest.size() / 2], rest.back());
    }
    QDir(folder).removeRecursively();
    return 0;
}
