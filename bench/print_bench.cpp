// tavix-cli print as a user runs it, on the sample installation: one
// document of 100 rows to PDF; 20 such documents in one run (two kept
// LibreOffices side by side) against 20 separate runs. With TAVIX_BENCH_BASELINE_CLI set to
// another build's tavix-cli, its one-document run is measured alongside,
// interleaved with ours.
// Run: scripts/bench, or BUILD/bench/print_bench [work folder] [sample folder].
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "definitions/loader.h"
#include "engine/docfile.h"

using namespace tavix;

namespace {

// Sets how many files are written, how many go into the combined run and how many separate runs
// are compared with it.
constexpr int Documents = 20;
constexpr int Rows = 100;

// Takes a copy, so sorting leaves the caller's samples in the order measured. The list must not be
// empty; the 7 and 3 samples taken below have a true middle element.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A summary sheet of `rows` priced rows and three total rows.
void MakeDocument(const Definitions& defs, Document& doc, int rows, int number) {
    // Drops earlier records, so a Document that is passed in again does not accumulate sheets.
    doc.Clear();
    const int n = defs.ColumnCount();
    TData* top = AppendChild(doc, nullptr, 0, n);
    top->Serial = 1;
    SetCellByName(defs, top, "品名", "内訳明細書");
    SetCellByName(defs, top, "工事名", "ベンチマーク工事 " + std::to_string(number));
    for (int i = 1; i <= rows; ++i) {
        TData* r = AppendChild(doc, top, 0, n);
        r->Serial = i;
        SetCellByName(defs, r, "品名", "タイルカーペット " + std::to_string(i));
        SetCellByName(defs, r, "規格", "500×500 ループパイル");
        // Quantities cycle through 10 to 99: row 1 gets 11, row 89 gets 99 and row 90 starts again
        // at 10.
        SetCellByName(defs, r, "数量", std::to_string(10 + i % 90));
        SetCellByName(defs, r, "単位", i % 7 == 0 ? "式" : "㎡");
        SetCellByName(defs, r, "単価", "4200");
        // The amount is written as finished text, so it has to repeat the quantity expression
        // above; row 1 gives 11 × 4200 = 46200.
        SetCellByName(defs, r, "金額", std::to_string((10 + i % 90) * 4200));
    }
    for (const char* t : {"合計", "消費税", "税込合計"}) {
        TData* r = AppendChild(doc, top, 1, n);
        SetCellByName(defs, r, "品名", t);
        // A fixed figure, not the sum of the rows.
        SetCellByName(defs, r, "金額", "123456789");
    }
}

// Milliseconds of one tavix-cli run; negative when it failed.
double RunCli(const QString& cli, const QString& sample, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    // Started before the process, so the result includes process creation and start-up.
    t.start();
    p.start(cli, QStringList{QStringLiteral("--folder"), sample, QStringLiteral("print")} + args);
    // The wait is limited to ten minutes and also returns false when the program could not be
    // started. The exit status is tested before the exit code, which means something only after a
    // normal exit.
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return -1;
    return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The added subfolder matters because it is deleted recursively below; without it, the
    // caller's folder or the system's temporary folder would be emptied.
    const QString work = (argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath()) + QStringLiteral("/print-bench");
    const QString sample = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(TAVIX_SAMPLE_DIR);
    const QString cli = QStringLiteral(TAVIX_CLI);
    const QString baseline = qEnvironmentVariable("TAVIX_BENCH_BASELINE_CLI");
    QDir(work).removeRecursively();
    QDir().mkpath(work + QStringLiteral("/out"));

    TSettings settings;
    settings.ReadAtStartup(sample);
    TDM dm;
    // The definitions come from the sample installation, so the generated files use the same
    // columns that tavix-cli will load.
    if (!dm.DataModule1Init(settings)) {
        std::fprintf(stderr, "loading failed: %s\n", dm.Report().ErrorText().toUtf8().constData());
        return 1;
    }
    const Definitions& defs = dm.Defs().Defs;
    Document sampleDoc;
    TRecordData header;
    // The sample document is read for its header, which is written into each generated file; its
    // records are not used.
    if (!ReadDocument(QFile::encodeName(sample + QStringLiteral("/事務所改修見積.rsf")).toStdString(), sampleDoc, header,
                      defs.ClassDef)
             .ok)
        return 1;
    QStringList docs;
    for (int i = 1; i <= Documents; ++i) {
        Document doc;
        MakeDocument(defs, doc, Rows, i);
        // The number is padded to two digits, giving 見積01.rsf to 見積20.rsf.
        const QString path = work + QStringLiteral("/見積%1.rsf").arg(i, 2, 10, QLatin1Char('0'));
        if (!WriteDocument(doc, header, defs.ClassDef, QFile::encodeName(path).toStdString()).ok) return 1;
        docs << path;
    }
    const QString tmpl = sample + QStringLiteral("/見積書.xlsx");
    const QStringList one{docs.front(), QStringLiteral("--template"), tmpl, QStringLiteral("-o"),
                          work + QStringLiteral("/one.pdf")};
    // For several documents -o names a folder, while the single-document list names the PDF
    // itself.
    const QStringList many = docs + QStringList{QStringLiteral("--template"), tmpl, QStringLiteral("-o"),
                                                work + QStringLiteral("/out")};
    // LibreOffice's profiles exist before anything is timed.
    if (RunCli(cli, sample, one) < 0 || RunCli(cli, sample, many) < 0) {
        std::fprintf(stderr, "tavix-cli print failed\n");
        return 1;
    }
    if (!baseline.isEmpty() && RunCli(baseline, sample, one) < 0) return 1;

    std::vector<double> single, before;
    // Both builds run in the same pass, so a slow change in machine load affects the two sets of
    // samples alike.
    for (int i = 0; i < 7; ++i) {
        single.push_back(RunCli(cli, sample, one));
        if (!baseline.isEmpty()) before.push_back(RunCli(baseline, sample, one));
    }
    std::vector<double> together;
    for (int i = 0; i < 3; ++i) together.push_back(RunCli(cli, sample, many));
    // A plain sum over one run per document, not a median; each run overwrites the same one.pdf.
    double separate = 0;
    for (const QString& doc : docs)
        separate += RunCli(cli, sample, {doc, QStringLiteral("--template"), tmpl, QStringLiteral("-o"),
                                         work + QStringLiteral("/one.pdf")});

    const double s = Median(single), t = Median(together);
    std::printf("one document of %d rows to PDF: %.0f ms median of %zu runs\n", Rows, s, single.size());
    // A negative percentage means this build is faster: 900 ms against 1000 ms prints -10.0 %.
    if (!before.empty())
        std::printf("  baseline tavix-cli: %.0f ms median (ours %+.1f %%)\n", Median(before),
                    (s / Median(before) - 1) * 100);
    // The factor compares the whole batch with one document: 3000 ms against 1000 ms prints 3.00
    // x.
    std::printf("%d documents in one run: %.0f ms median of %zu runs = %.2f x one document\n", Documents, t,
                together.size(), t / s);
    std::printf("%d separate runs: %.0f ms = %.1f x slower than one run\n", Documents, separate, separate / t);
    return 0;
}
