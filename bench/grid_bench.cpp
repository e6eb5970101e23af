// Paint time of the sheet grid: a 10,000-row sheet shown in an 800 x 600 grid
// scrolled to the middle, repainted many times on the offscreen platform;
// also one row of scrolling per repaint, and the same at the sheet's top.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QFont>
#include <QImage>

#include "generate.h"
#include "document/sheetgrid.h"

using namespace tavix;
using Clock = std::chrono::steady_clock;

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median milliseconds of `runs` synchronous repaints, `before` run ahead of each.
template <class F> double PaintMs(SheetGrid& grid, int runs, F before) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        before(i);
        auto a = Clock::now();
        grid.viewport()->repaint();
        t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    }
    return Median(t);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));

    bench::GenerateOptions opt;
    opt.columns = 30;
    opt.fanout = {10000};
    opt.linkedRows = 0;
    bench::GeneratedEstimate g = bench::GenerateEstimate(opt);
    TData* sheet = g.doc.TopSheets().front();

    SheetGrid grid;
    std::vector<GridColumn> cols;
    for (int c = 0; c < 12; ++c)
        cols.push_back({QString::fromStdString(g.defs.ClassDef.Columns[c].FieldName), 8 * 9, c});
    grid.setColumns(cols);
    grid.setSheet(sheet);
    grid.resize(800, 600);
    grid.show();
    app.processEvents();

    const int rows = CountRows(sheet), runs = 300;
    const int middle = rows / 2;
    grid.setTopRow(middle);
    const double still = PaintMs(grid, runs, [](int) {});
    const double scrolling = PaintMs(grid, runs, [&](int i) { grid.setTopRow(middle + (i % 2)); });
    grid.setTopRow(1);
    const double atTop = PaintMs(grid, runs, [](int) {});
    std::printf("grid: %d rows, %d x %d cells visible\n", rows, grid.visibleRowCount() + 1,
                grid.visibleColCount() + 1);
    std::printf("repaint at row %d: median %.3f ms\n", middle, still);
    std::printf("scroll by one row + repaint at row %d: median %.3f ms\n", middle, scrolling);
    std::printf("repaint at row 1: median %.3f ms\n", atTop);
    if (argc > 1) {
        grid.setTopRow(middle);
        grid.viewport()->grab().toImage().save(QString::fromLocal8Bit(argv[1]) + "/grid.png");
    }
    return 0;
}
