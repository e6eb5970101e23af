// Reading and writing a 100,000-record document, against the floor of
// decoding the same file with the iconv command.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/docfile.h"
#include "generate.h"

using namespace tavix;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// On Linux ru_maxrss is in kilobytes and is a high-water mark: it does not fall when memory is
// freed, so a later reading is never below an earlier one.
long PeakRssKb() {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : "/tmp";
    std::string path = dir + "/tavix-bench-100k.rsf";
    std::string copy = dir + "/tavix-bench-100k-written.rsf";

    // The generator runs in a child so that its memory does not count as the reader's peak.
    pid_t pid = fork();
    if (pid == 0) {
        bench::GeneratedEstimate g = bench::GenerateEstimate({});
        WriteResult w = WriteDocument(g.doc, g.header, g.defs.ClassDef, path);
        if (!w.ok) {
            std::fprintf(stderr, "%s\n", w.error.c_str());
            _exit(1);
        }
        std::printf("generated records       %zu\n", g.doc.DataList.size());
        // _exit does not flush stdio, so the line above would be lost without this when stdout is
        // not a terminal.
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Nonzero for a failing exit code as well as for a signal, so both end the benchmark.
    if (status != 0) return 1;
    std::fflush(stdout);

    struct stat st {};
    stat(path.c_str(), &st);
    const double mb = st.st_size / 1048576.0;

    const long rssBefore = PeakRssKb();
    // Built anew here, since what the child generated existed only in its own process.
    TClassDef catalogue = bench::EstimateCatalogue(30);
    Document doc;
    TRecordData header;
    auto t0 = Clock::now();
    ReadResult r = ReadDocument(path, doc, header, catalogue);
    LinkRecords(doc);
    ResolveLinks(doc);
    auto t1 = Clock::now();
    // Checked after the clock is read; the time covers reading, linking and resolving links
    // together.
    if (!r.ok) {
        std::fprintf(stderr, "%s\n", r.error.c_str());
        return 1;
    }
    const long rssAfterRead = PeakRssKb();
    // The copy gets a default header, not the one just read, so the files can match only if the
    // generated header has the same content. It is built before the write clock starts.
    TRecordData out = BuildDefaultHeader(catalogue);
    auto t2 = Clock::now();
    WriteResult w = WriteDocument(doc, out, catalogue, copy);
    auto t3 = Clock::now();
    if (!w.ok) {
        std::fprintf(stderr, "%s\n", w.error.c_str());
        return 1;
    }
    const long rssPeak = PeakRssKb();

    // The output is discarded, so the floor is decoding without writing. It does include starting
    // a shell and iconv.
    std::string cmd = "iconv -f CP932 -t UTF-8 '" + path + "' > /dev/null";
    auto t4 = Clock::now();
    int rc = std::system(cmd.c_str());
    auto t5 = Clock::now();
    // cmp -s prints nothing and exits with 0 only when the files match byte for byte; this also
    // decides the exit code.
    const bool identical = std::system(("cmp -s '" + path + "' '" + copy + "'").c_str()) == 0;

    const double floor = Seconds(t4, t5);
    std::printf("records read            %d\n", r.records);
    std::printf("file size               %.1f MB\n", mb);
    // The factor is the time divided by the floor: 0.6 s against 0.2 s prints 3.00.
    std::printf("read + link             %.3f s  (%.2f x floor)\n", Seconds(t0, t1), Seconds(t0, t1) / floor);
    std::printf("write                   %.3f s  (%.2f x floor)\n", Seconds(t2, t3), Seconds(t2, t3) / floor);
    std::printf("iconv CP932 floor       %.3f s%s\n", floor, rc == 0 ? "" : "  (iconv failed)");
    // Kilobytes to megabytes, then relative to the file: 102,400 KB is 100 MB, or 2.00 times a 50
    // MB file.
    std::printf("peak memory             %.1f MB  (%.2f x file; %.1f MB before reading)\n", rssPeak / 1024.0,
                rssPeak / 1024.0 / mb, rssBefore / 1024.0);
    std::printf("memory after read       %.1f MB\n", rssAfterRead / 1024.0);
    std::printf("written file identical  %s\n", identical ? "yes" : "NO");
    unlink(path.c_str());
    unlink(copy.c_str());
    return identical ? 0 : 1;
}
