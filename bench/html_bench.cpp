// Exporting the 100,000-record estimate as an HTML page, against the time
// the document writer takes to save the same document. The page must not
// take more than twice as long.
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/docfile.h"
#include "generate.h"
#include "output/htmlpage.h"

using namespace tavix;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Counts in units of 1,048,576 bytes, so a file of 3,145,728 bytes gives 3.0.
double FileMb(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_size / 1048576.0;
}

// The columns an estimator's view shows: names, quantities, prices, amounts.
TView EstimateView(const Definitions& defs, int columns) {
    // The first ten columns follow this order and not the catalogue's.
    const char* names[] = {"区分", "コード", "品名", "規格", "数量", "単位", "単価", "金額", "累計", "備考"};
    TView v;
    v.Name = "標準";
    for (int i = 0; i < columns; ++i) {
        TViewItem it;
        // From the eleventh column on, the name comes from the catalogue at the same index, so i =
        // 10 gives 材料費. The catalogue must therefore have at least as many columns as the view;
        // the default of 30 just covers the wide one.
        it.Class = i < static_cast<int>(std::size(names)) ? names[i] : defs.ClassDef.Columns[i].FieldName;
        it.Title = it.Class;
        it.Column = defs.ColumnIndex(it.Class);
        v.Items.push_back(it);
    }
    return v;
}

}  // namespace

// Returns 1 when a write fails or the limit is exceeded, so a script can use the exit status.
int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : "/tmp";
    const std::string rsf = dir + "/tavix-bench-html.rsf";
    const std::string html = dir + "/tavix-bench-html.html";

    bench::GeneratedEstimate g = bench::GenerateEstimate({});
    g.defs.EcoMap.Pairs = {{"品名", "品名"}, {"金額", "金額"}};
    std::printf("records                 %zu\n", g.doc.DataList.size());

    // Best of three for each, so that one slow disk flush does not decide.
    double docBest = 1e9, pageBest = 1e9, wideBest = 1e9;
    const TView view = EstimateView(g.defs, 10);
    const TView wide = EstimateView(g.defs, 30);
    double docMb = 0, pageMb = 0, wideMb = 0;
    for (int round = 0; round < 3; ++round) {
        auto t0 = Clock::now();
        WriteResult w = WriteDocument(g.doc, g.header, g.defs.ClassDef, rsf);
        auto t1 = Clock::now();
        HtmlWriteResult h = WriteHtmlPage(html, g.doc, view, g.defs);
        auto t2 = Clock::now();
        // Checked before the times are used, because the duration of a failed write would count as
        // a very fast one.
        if (!w.ok || !h.ok) {
            std::fprintf(stderr, "%s%s\n", w.error.c_str(), h.error.c_str());
            return 1;
        }
        // The wide page goes to the same path, so the size of the narrow one has to be read before
        // it is overwritten. This read falls between t2 and t3 and counts towards the wide time.
        pageMb = FileMb(html);
        HtmlWriteResult hw = WriteHtmlPage(html, g.doc, wide, g.defs);
        auto t3 = Clock::now();
        if (!hw.ok) {
            std::fprintf(stderr, "%s\n", hw.error.c_str());
            return 1;
        }
        docMb = FileMb(rsf);
        wideMb = FileMb(html);
        docBest = std::min(docBest, Seconds(t0, t1));
        pageBest = std::min(pageBest, Seconds(t1, t2));
        wideBest = std::min(wideBest, Seconds(t2, t3));
    }
    // The two best times may come from different rounds. A page time of 0.9 s against 0.5 s for
    // the writer gives 1.80, which passes.
    const double ratio = pageBest / docBest;
    std::printf("document writer         %.3f s  (%.1f MB)\n", docBest, docMb);
    std::printf("html, 10-column view    %.3f s  (%.1f MB)  %.2f x writer  (limit 2.00)\n", pageBest, pageMb, ratio);
    std::printf("html, 30-column view    %.3f s  (%.1f MB)  %.2f x writer\n", wideBest, wideMb, wideBest / docBest);
    // Removed before the limit is tested, so both outcomes clean up.
    unlink(rsf.c_str());
    unlink(html.c_str());
    // Only the 10-column view is held to the limit, and a ratio of exactly 2.0 still passes; the
    // wide view is just reported.
    if (ratio > 2.0) {
        std::printf("html export SLOWER than 2 x the document writer\n");
        return 1;
    }
    return 0;
}
