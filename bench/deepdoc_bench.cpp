// A document 100,000 breakdowns deep: what reading, linking, building the
// sheet tree's entries, recalculating and writing cost in the engine, and how
// long the editor takes to open it (offscreen, in a child process, so that a
// window that cannot be taken down is reported rather than hiding the figures).
// Run: scripts/bench, or BUILD/bench/deepdoc_bench [work folder] [sample folder] [depth].
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "document/appcontext.h"
#include "document/inspection.h"
#include "document/frmvalue.h"
#include "document/inspection.h"
#include "document/mdichild.h"
#include "definitions/loader.h"
#include "engine/docfile.h"
#include "engine/formula.h"
#include "engine/recalc.h"
#include "engine/undo.h"
#include "generate.h"
#include "shell/mdiform.h"
#include "shell/startup.h"

using namespace tavix;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Runs in the forked child, and its result becomes the exit code: 2 when start-up fails, 3 when no
// document window appears, 0 otherwise.
int OpenInEditor(int argc, char** argv, const QString& sample, const QString& path) {
    // Must be set before QApplication is constructed, because Qt picks its platform plugin there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SubstituteFonts();
    TSettings settings;
    TDM dataModule;
    TMDIForm frame(settings);
    if (!StartUp(frame, dataModule, settings, sample)) return 2;
    // Built after StartUp. The context keeps pointers to these locals and the window factory
    // refers to the context, so they must all live as long as documents can be opened.
    FormulaEngine engine(dataModule.Defs().Defs);
    Recalc recalc(engine);
    TfrmValue prompt([&dataModule] { return dataModule.Db().UserDb(); }, &frame);
    UndoStack journal;
    AppContext ctx{&settings, &dataModule.Defs(), &engine, &recalc, &prompt, &journal};
    frame.SetWindowFactory([&ctx](TMDIForm& f) -> DocumentWindow* { return TMDIChild::Create(f, ctx); });
    frame.resize(1280, 900);
    frame.show();
    // Handles the events of showing the empty frame first, so they do not count towards opening
    // the document.
    QApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    frame.OpenPath(path);
    // The clock is read only after the events queued by the opening have run.
    QApplication::processEvents();
    auto* child = qobject_cast<TMDIChild*>(frame.ActiveDocument());
    std::printf("editor: open                %.0f ms (target <= 2000), %zu records\n", clock.nsecsElapsed() / 1e6,
                child ? Inspect(child).Doc().DataList.size() : 0);
    // Flushed after each stage, because a crash while closing would lose buffered output when
    // stdout is a pipe or file.
    std::fflush(stdout);
    if (!child) return 3;
    // An unmodified document raises no save question, which nobody could answer here.
    Inspect(child).SetModified(false);
    clock.restart();
    frame.CloseAllDocuments();
    std::printf("editor: close               %.0f ms\n", clock.nsecsElapsed() / 1e6);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string work = argc > 1 ? argv[1] : "/tmp";
    const QString sample = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(TAVIX_SAMPLE_DIR);
    const int depth = argc > 3 ? std::atoi(argv[3]) : 100000;
    const std::string path = work + "/tavix-deep-bench.rsf";

    bench::GeneratedEstimate g = bench::GenerateDeepEstimate(depth);
    // The same file feeds both the engine's reading below and the editor in the child, so it is
    // deleted only after the child has ended.
    if (!WriteDocument(g.doc, g.header, g.defs.ClassDef, path).ok) return 1;

    Document doc;
    TRecordData header;
    auto t0 = Clock::now();
    ReadResult r = ReadDocument(path, doc, header, g.defs.ClassDef);
    LinkRecords(doc);
    ResolveLinks(doc);
    auto t1 = Clock::now();
    const std::vector<SheetTreeEntry> entries = SheetTreeEntries(g.defs, doc);
    auto t2 = Clock::now();
    FormulaEngine engine(g.defs);
    Recalc recalc(engine);
    // Takes the last record as the edited row at the bottom, so the recalculation has to climb the
    // whole chain of breakdowns.
    recalc.RecalcAfterEdit(doc, doc.DataList.back().get());
    auto t3 = Clock::now();
    // Written beside the input, which the editor still has to open.
    const WriteResult w = WriteDocument(doc, g.header, g.defs.ClassDef, path + ".out");
    auto t4 = Clock::now();
    if (!r.ok || !w.ok) return 1;
    std::printf("depth                       %d (%d records)\n", depth, r.records);
    std::printf("engine: read + link         %.0f ms\n", Ms(t0, t1));
    std::printf("engine: sheet tree entries  %.0f ms (%zu nodes)\n", Ms(t1, t2), entries.size());
    std::printf("engine: edit at the bottom  %.0f ms (recalculation up to the summary)\n", Ms(t2, t3));
    std::printf("engine: write               %.0f ms\n", Ms(t3, t4));
    // Output still buffered at the fork would be copied into the child and could be printed twice.
    std::fflush(stdout);
    unlink((path + ".out").c_str());

    // QApplication is created only in the child, so the parent forks without any Qt GUI state.
    pid_t pid = fork();
    // Unlike exit, _exit runs no atexit handlers or static destructors, and the document inherited
    // from the parent is not torn down in the child.
    if (pid == 0) _exit(OpenInEditor(argc, argv, sample, QString::fromStdString(path)));
    int status = 0;
    waitpid(pid, &status, 0);
    unlink(path.c_str());
    // A child killed by a signal has no exit code, so this is tested first; a segmentation fault
    // on Linux is reported as signal 11.
    if (WIFSIGNALED(status)) {
        std::printf("editor: ended by signal %d (see the figures above for how far it got)\n", WTERMSIG(status));
        return 1;
    }
    // The child's codes 2 and 3 both come out as 1.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
