// The editor's speed as a user feels it, on the offscreen platform: start-up
// to a ready frame on the sample installation, opening a 10,000-row document,
// repainting its sheet while scrolling, committing a typed cell (commit,
// recalculation, repaint), pasting 5,000 lines of 10 fields from the system
// clipboard on one cell (rows appended, undo recorded, recalculated,
// repainted), and on a sheet of 10,000 rows a format command on a whole column,
// F3 from match to match and a column replace, each with its repaint.
// Run: scripts/bench, or BUILD/bench/editor_bench [work folder] [sample folder].
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QScrollBar>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "document/appcontext.h"
#include "document/commands/commandtable.h"
#include "document/dialogs/frmreplace.h"
#include "engine/formula.h"
#include "document/frmvalue.h"
#include "generate.h"
#include "definitions/loader.h"
#include "document/inspection.h"
#include "document/mdichild.h"
#include "document/messagebox.h"
#include "engine/undo.h"
#include "shell/mdiform.h"
#include "engine/recalc.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "shell/startup.h"
#include "reference/freplace.h"
#include "reference/fsearch.h"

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
        frame.Commands().Run(CommandId::Paste);
        grid->viewport()->repaint();
        pastes.push_back(clock.nsecsElapsed() / 1e6);
        pastedRows = CountRows(pasteSheet) - rowsBefore;
        frame.Commands().Run(CommandId::Undo);
        if (CountRows(pasteSheet) != rowsBefore) {
            std::fprintf(stderr, "paste bench: undo left %d rows\n", CountRows(pasteSheet));
            return 1;
        }
    }
    std::sort(pastes.begin(), pastes.end());

    // Saving the document as the window does (its file, the backup the settings ask for).
    std::vector<double> saves;
    for (int k = 0; k < 5; ++k) {
        Inspect(child).SetModified(true);
        clock.restart();
        const bool saved = Inspect(child).Save();
        saves.push_back(clock.nsecsElapsed() / 1e6);
        if (!saved) {
            std::fprintf(stderr, "save bench: the save failed\n");
            return 1;
        }
    }
    std::sort(saves.begin(), saves.end());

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
    std::printf("save 10,000-row document         %.0f ms median (max %.0f ms)\n", saves[saves.size() / 2], saves.back());
    (void)top;
    Inspect(child).SetModified(false);  // no save question on the way out
    frame.CloseAllDocuments();
    QFile::remove(path);

    // Formatting and search in the window: a summary sheet of 10,000 rows.
    bench::GenerateOptions flat;
    flat.fanout = {10000};
    bench::GeneratedEstimate f = bench::GenerateEstimate(flat);
    const QString flatPath = work + "/tavix-format-bench.rsf";
    if (!WriteDocument(f.doc, f.header, f.defs.ClassDef, flatPath.toStdString()).ok) return 1;
    frame.OpenPath(flatPath);
    QApplication::processEvents();
    child = qobject_cast<TMDIChild*>(frame.ActiveDocument());
    if (!child) return 1;
    grid = Inspect(child).Grid();
    Inspect(child).PageTabs()->setCurrentIndex(Inspect(child).PageTabs()->count() - 1);
    QApplication::processEvents();
    auto gridColumn = [&](const char* name) {
        const int c = dataModule.Defs().Defs.ColumnIndex(name);
        for (size_t i = 0; i < grid->columns().size(); ++i)
            if (grid->columns()[i].Column == c) return static_cast<int>(i) + 1;
        return -1;
    };
    const int amountCol = gridColumn("金額"), qtyCol2 = gridColumn("数量");
    const int rows = CountRows(Inspect(child).SelectedSheet());
    grid->setFocus();
    QApplication::processEvents();
    CommandTable& commands = frame.Commands();
    // The whole column through the header: the command, then the repaint it asked for.
    auto timeCommand = [&](int col, CommandId command) {
        grid->setSelection(QRect(QPoint(col, 0), QPoint(col, 1)));
        clock.restart();
        commands.Run(command);
        grid->viewport()->repaint();
        return clock.nsecsElapsed() / 1e6;
    };
    std::vector<double> decimals, aligns;
    for (int k = 0; amountCol > 0 && k < 11; ++k) {
        decimals.push_back(timeCommand(amountCol, k % 2 ? CommandId::DecimalsDown : CommandId::DecimalsUp));
        aligns.push_back(timeCommand(amountCol, k % 2 ? CommandId::AlignRight : CommandId::AlignCenter));
    }
    std::sort(decimals.begin(), decimals.end());
    std::sort(aligns.begin(), aligns.end());
    if (!decimals.empty()) {
        std::printf("format whole column of %d rows + repaint: 小数点表示桁 %.2f ms median (max %.2f), "
                    "配置 %.2f ms median (max %.2f) (target <= 50)\n",
                    rows, decimals[decimals.size() / 2], decimals.back(), aligns[aligns.size() / 2], aligns.back());
    }

    // F3 through the rows matching a 品名 prefix, each step shown and repainted.
    auto* finder = new TSearch(&frame);
    auto* replacer = new TReplace(&frame);
    finder->SetCatalogue(&dataModule.Defs().Defs.ClassDef);
    replacer->SetCatalogue(&dataModule.Defs().Defs.ClassDef);
    frame.SetSearchDialogs(finder, replacer);
    finder->show();
    finder->hide();
    finder->cmbFields->setCurrentText(QStringLiteral("品名"));
    TData* sheet = Inspect(child).SelectedSheet();
    const int name = dataModule.Defs().Defs.ColumnIndex("品名");
    int marked = 0;
    for (TData* p = sheet->Rows; p; p = p->Next)
        if (++marked % 100 == 0) p->SetValues(name, "石膏ボード目地処理");
    finder->edtSearch->setText(QStringLiteral("石膏ボード目地"));
    grid->setCurrentCell(1, 1);
    std::vector<double> finds;
    // A message would wait for a click: count them instead.
    int messages = 0;
    SetMessageHandler([&messages](const MessageRequest&) {
        ++messages;
        return MsgAnswer::Ok;
    });
    for (int k = 0; k < 99; ++k) {
        clock.restart();
        commands.Run(CommandId::FindNext);
        grid->viewport()->repaint();
        finds.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(finds.begin(), finds.end());
    std::printf("F3 over %d rows in the window + repaint: %.2f ms median (max %.2f) (target <= 30), on row %d, %d messages\n",
                rows, finds[finds.size() / 2], finds.back(), grid->currentCell().y(), messages);

    // "選択列の置換(&R)..." of 10,000 cells: replaced, journaled, recalculated, repainted.
    std::vector<double> replaces;
    QString value;
    TfrmReplace* columnDialog = nullptr;
    for (int k = 0; qtyCol2 > 0 && k < 5; ++k) {
        value = QString::number(10 + k) + ".5";
        grid->setFocus();
        grid->setSelection(QRect(QPoint(qtyCol2, 0), QPoint(qtyCol2, 1)));
        // The dialog's own time is not the command's: measured from its answer.
        QTimer::singleShot(0, [&] {
            columnDialog = qobject_cast<TfrmReplace*>(QApplication::activeModalWidget());
            if (!columnDialog) return;
            columnDialog->edtReplace->setText(value);
            clock.restart();
            columnDialog->accept();
        });
        commands.Run(CommandId::ColumnReplace);
        grid->viewport()->repaint();
        if (columnDialog) replaces.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(replaces.begin(), replaces.end());
    if (!replaces.empty())
        std::printf("選択列の置換 %d cells + undo + recalc + repaint: %.2f ms median (target <= 150)\n",
                    rows, replaces[replaces.size() / 2]);
    Inspect(child).SetModified(false);
    frame.CloseAllDocuments();
    QFile::remove(flatPath);
    return 0;
}
