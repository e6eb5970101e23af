// The editor's speed as a user feels it, on the offscreen platform: start-up
// to a ready frame on the sample installation, opening a 10,000-row document,
// repainting its sheet while scrolling, and committing a typed cell
// (commit, recalculation, repaint), and pasting 5,000 lines of 10 fields from
// the system clipboard on one cell (rows appended, undo recorded,
// recalculated, repainted).
// Run: scripts/bench, or BUILD/bench/editor_bench [work folder] [sample folder].
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "document/appcontext.h"
#include "document/commands/commandtable.h"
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

    // 5,000 lines of 10 fields, as a spreadsheet puts them on the clipboard,
    // pasted through the command on the cell below the sheet's last row;
    // each paste is taken back before the next.
    TData* pasteSheet = Inspect(child).SelectedSheet();
    const int rowsBefore = pasteSheet ? CountRows(pasteSheet) : 0;
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("軽量鉄骨下地 %1\t@300\t%2.5\t㎡\t%3\t\t\t搬入費別途\t材料\t%4\r\n")
                    .arg(i)
                    .arg(10 + i % 90)
                    .arg(1200 + i % 700)
                    .arg(300 + i);
    QGuiApplication::clipboard()->setText(text);
    std::vector<double> pastes;
    int pastedRows = 0;
    for (int k = 0; pasteSheet && k < 5; ++k) {
        grid->setFocus();
        grid->setCurrentCell(1, rowsBefore + 1);
        QApplication::processEvents();
        clock.restart();
        frame.Commands().Run("Paste");
        grid->viewport()->repaint();
        pastes.push_back(clock.nsecsElapsed() / 1e6);
        pastedRows = CountRows(pasteSheet) - rowsBefore;
        frame.Commands().Run("Undo");
        if (CountRows(pasteSheet) != rowsBefore) {
            std::fprintf(stderr, "paste bench: undo left %d rows\n", CountRows(pasteSheet));
            return 1;
        }
    }
    std::sort(pastes.begin(), pastes.end());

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
    if (!pastes.empty())
        std::printf("paste 5,000 x 10 on one cell     %.1f ms median (max %.1f ms; target <= 400): the command, %d rows "
                    "appended, undo recorded, recalculated, repainted\n",
                    pastes[pastes.size() / 2], pastes.back(), pastedRows);
    (void)top;
    Inspect(child).SetModified(false);  // no save question on the way out
    frame.CloseAllDocuments();
    QFile::remove(path);
    return 0;
}
