// The editor's speed as a user feels it, on the offscreen platform: start-up
// to a ready frame on the sample installation, opening a 10,000-row document,
// repainting its sheet while scrolling, and committing a typed cell
// (commit, recalculation, repaint).
// Run: scripts/bench, or BUILD/bench/editor_bench [work folder] [sample folder].
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "document/appcontext.h"
#include "engine/formula.h"
#include "document/frmvalue.h"
#include "generate.h"
#include "definitions/loader.h"
#include "document/inspection.h"
#include "document/mdichild.h"
#include "engine/undo.h"
#include "shell/mdiform.h"
#include "engine/recalc.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "shell/startup.h"

using namespace tavix;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const QString sample = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(TAVIX_SAMPLE_DIR);

    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    SubstituteFonts();
    TSettings settings;
    TDM dataModule;
    TMDIForm frame(settings);
    if (!StartUp(frame, dataModule, settings, sample)) {
        std::fprintf(stderr, "start-up failed: %s\n", dataModule.Report().ErrorText().toUtf8().constData());
        return 1;
    }
    FormulaEngine engine(dataModule.Defs().Defs);
    Recalc recalc(engine);
    TfrmValue prompt([&dataModule] { return dataModule.Db().UserDb(); }, &frame);
    UndoStack undo;
    AppContext ctx{&settings, &dataModule.Defs(), &engine, &recalc, &prompt, &undo};
    frame.SetWindowFactory([&ctx](TMDIForm& f) -> DocumentWindow* { return TMDIChild::Create(f, ctx); });
    frame.resize(1280, 900);
    frame.show();
    QApplication::processEvents();
    const double startup = clock.nsecsElapsed() / 1e6;

    // A 10,000-row document: summary rows owning breakdowns of 1,000 rows each.
    bench::GenerateOptions options;
    options.fanout = {10, 1000};
    bench::GeneratedEstimate g = bench::GenerateEstimate(options);
    const QString path = work + "/tavix-editor-bench.rsf";
    if (!WriteDocument(g.doc, g.header, g.defs.ClassDef, path.toStdString()).ok) return 1;

    clock.restart();
    frame.OpenPath(path);
    QApplication::processEvents();
    const double open = clock.nsecsElapsed() / 1e6;
    auto* child = qobject_cast<TMDIChild*>(frame.ActiveDocument());
    if (!child) return 1;

    // The sheet with 1,000 rows and its total rows, scrolled a page at a time.
    TData* top = Inspect(child).SummarySheet();
    QTreeWidgetItem* first = Inspect(child).Tree()->topLevelItem(0);
    if (first && first->childCount() > 0) Inspect(child).Tree()->setCurrentItem(first->child(0));
    QApplication::processEvents();
    SheetGrid* grid = Inspect(child).Grid();
    std::vector<double> paints;
    for (int k = 0; k < 200; ++k) {
        clock.restart();
        grid->setTopRow(1 + (k * 7) % 900);
        grid->viewport()->repaint();
        paints.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(paints.begin(), paints.end());

    // A quantity typed into rows of that sheet: the key opens the editor, Enter
    // commits, recalculates the document and moves on; then the grid repaints.
    std::vector<double> commits;
    QApplication::setActiveWindow(&frame);
    int qtyCol = -1;
    const int qty = dataModule.Defs().Defs.ColumnIndex("数量");
    for (size_t i = 0; i < grid->columns().size(); ++i)
        if (grid->columns()[i].Column == qty) qtyCol = static_cast<int>(i) + 1;
    for (int k = 0; qtyCol > 0 && k < 60; ++k) {
        grid->setCurrentCell(qtyCol, 1 + (k * 13) % 600);
        grid->setFocus();
        const QString digit = QString::number(1 + k % 9);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + 1 + k % 9, Qt::NoModifier, digit);
        QApplication::sendEvent(grid, &press);
        QApplication::processEvents();
        if (!Inspect(child).EditorOpen()) continue;
        clock.restart();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(Inspect(child).CellEditor(), &enter);
        grid->viewport()->repaint();
        commits.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(commits.begin(), commits.end());
    std::printf("start-up to a ready frame        %.0f ms (target <= 1000)\n", startup);
    std::printf("open 10,000-row document         %.0f ms (target <= 1000), %zu records\n", open,
                Inspect(child).Doc().DataList.size());
    std::printf("scroll + repaint, median         %.2f ms (90th %.2f ms, max %.2f ms)\n", paints[paints.size() / 2],
                paints[paints.size() * 9 / 10], paints.back());
    if (!commits.empty())
        std::printf("commit a cell + recalc + repaint %.2f ms median (90th %.2f ms, max %.2f ms; target <= 30), %zu commits\n",
                    commits[commits.size() / 2], commits[commits.size() * 9 / 10], commits.back(), commits.size());
    else
        std::printf("commit a cell: no editable quantity column\n");
    (void)top;
    Inspect(child).SetModified(false);  // no save question on the way out
    frame.CloseAllDocuments();
    QFile::remove(path);
    return 0;
}
