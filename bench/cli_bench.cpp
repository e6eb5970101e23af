// tavix-cli recalc (read, recalculate, write) of 100,000 and 1,000,000 rows,
// against the floor of an iconv round trip of the same CP932 file (decode to
// UTF-8 and encode back), with the command's peak memory against the file's
// size. The installation is the sample one with the generator's columns added.
// With `--only 1m` or `--only 100k` one size runs; `--keep` leaves the files;
// `--cli PATH` measures another build of tavix-cli; `--peers` also times
// LibreOffice headless (and Gnumeric's ssconvert where installed) reading the
// same file as tab-separated CP932 text and writing it back, once each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/docfile.h"
#include "generate.h"

using namespace tavix;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Run {
    double seconds = 0;
    long peakKb = 0;
    int status = -1;
};

// Runs argv in a child; its wall time and peak resident memory.
Run Spawn(const std::vector<std::string>& argv, const std::string& out = {}) {
    Run r;
    std::fflush(stdout);  // else the child writes this process's pending output again
    auto t0 = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (!out.empty()) {
            FILE* f = std::freopen(out.c_str(), "wb", stdout);
            if (!f) _exit(127);
        } else {
            if (!std::freopen("/dev/null", "wb", stdout)) _exit(127);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage u {};
    wait4(pid, &status, 0, &u);
    r.seconds = Seconds(t0, Clock::now());
    r.peakKb = u.ru_maxrss;
    r.status = status;
    return r;
}

bool Shell(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The sample catalogue's names, in order, from its database.
std::vector<std::string> CatalogueNames(const std::string& db) {
    std::vector<std::string> names;
    FILE* p = popen(("sqlite3 " + Quote(db) + " 'SELECT fieldname FROM sysclass ORDER BY id'").c_str(), "r");
    if (!p) return names;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        std::string n = line;
        while (!n.empty() && (n.back() == '\n' || n.back() == '\r')) n.pop_back();
        names.push_back(n);
    }
    pclose(p);
    return names;
}

// The sample installation with the generator's other columns added to its catalogue and row and sheet kinds.
bool MakeInstallation(const std::string& folder, std::vector<std::string>& names) {
    if (!Shell("rm -rf " + Quote(folder) + " && cp -r " + Quote(TAVIX_SAMPLE_DIR) + " " + Quote(folder))) return false;
    const std::string db = folder + "/TAVIX.db";
    names = CatalogueNames(db);
    if (names.empty()) return false;
    std::string sql = "BEGIN;";
    int id = static_cast<int>(names.size());
    for (const char* extra : {"累計", "材料費", "労務費", "経費", "掛率", "摘要", "予備1", "予備2", "予備3", "予備4",
                              "予備5", "予備6"}) {
        if (std::find(names.begin(), names.end(), extra) != names.end()) continue;
        const std::string n = extra;
        const bool numeric = n == "累計" || n == "材料費" || n == "労務費" || n == "経費" || n == "掛率";
        sql += "INSERT INTO sysclass VALUES (" + std::to_string(++id) + ", '" + n + "', '" +
               (numeric ? "F" : "文字型") + "', 15, NULL, NULL);";
        sql += "ALTER TABLE ROW ADD COLUMN \"" + n + "\" TEXT; ALTER TABLE ROW ADD COLUMN \"" + n + "_format\" TEXT;";
        sql += "ALTER TABLE SHEET ADD COLUMN \"" + n + "\" TEXT; ALTER TABLE SHEET ADD COLUMN \"" + n + "_FORMAT\" TEXT;";
        names.push_back(n);
    }
    sql += "COMMIT;";
    const std::string script = folder + "/columns.sql";
    FILE* f = std::fopen(script.c_str(), "wb");
    if (!f) return false;
    std::fputs(sql.c_str(), f);
    std::fclose(f);
    return Shell("sqlite3 -bail " + Quote(db) + " < " + Quote(script));
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// FNV-1a of a file, so that runs of different builds can be compared byte for byte.
unsigned long long FileHash(const std::string& path) {
    unsigned long long h = 1469598103934665603ULL;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::vector<unsigned char> buf(1 << 20);
    size_t got;
    while ((got = std::fread(buf.data(), 1, buf.size(), f)) > 0)
        for (size_t i = 0; i < got; ++i) h = (h ^ buf[i]) * 1099511628211ULL;
    std::fclose(f);
    return h;
}

std::string Cli = TAVIX_CLI;
bool Peers = false;

bool Installed(const char* program) {
    return Shell(std::string("command -v ") + program + " >/dev/null 2>&1");
}

// A spreadsheet program's load and save of the same bytes, for comparison.
void MeasurePeers(const std::string& dir, const std::string& in, const char* label) {
    const std::string out = dir + "/peer-" + label;
    Shell("rm -rf " + Quote(out) + " && mkdir -p " + Quote(out));
    // The text filter goes by the name's extension.
    const std::string csv = out + "/" + label + ".csv";
    Shell("ln -s " + Quote(in) + " " + Quote(csv));
    if (Installed("soffice")) {
        const std::string profile = "file://" + dir + "/peer-profile";
        const char* filter = "Text - txt - csv (StarCalc):9,,932";
        Run r = Spawn({"soffice", "-env:UserInstallation=" + profile, "--headless",
                       std::string("--infilter=") + filter, "--convert-to", std::string("csv:") + filter, "--outdir",
                       out + "/lo", csv});
        std::printf("%-5s LibreOffice headless %.3f s%s, peak %.1f MB\n", label, r.seconds,
                    r.status == 0 ? "" : "  (failed)", r.peakKb / 1024.0);
    } else {
        std::printf("%-5s LibreOffice headless not installed\n", label);
    }
    if (Installed("ssconvert")) {
        Run r = Spawn({"ssconvert", "--import-encoding=CP932", "--export-type=Gnumeric_stf:stf_assistant",
                       "-O", "separator=\t charset=CP932", csv, out + "/gnumeric.txt"});
        std::printf("%-5s Gnumeric ssconvert   %.3f s%s, peak %.1f MB\n", label, r.seconds,
                    r.status == 0 ? "" : "  (failed)", r.peakKb / 1024.0);
    } else {
        std::printf("%-5s Gnumeric ssconvert   not installed\n", label);
    }
    Shell("rm -rf " + Quote(out));
}

bool Measure(const std::string& dir, const std::string& folder, const std::vector<std::string>& names,
             const char* label, std::vector<int> fanout, int runs, bool keep) {
    const std::string in = dir + "/cli-" + label + ".rsf", out = dir + "/cli-" + label + "-out.rsf",
                      utf8 = dir + "/cli-" + label + ".utf8", back = dir + "/cli-" + label + "-back.rsf";
    // Generated in a child, so that nothing of the generator stays in this process.
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        bench::GenerateOptions o;
        o.fanout = fanout;
        o.columnNames = names;
        bench::GeneratedEstimate g = bench::GenerateEstimate(o);
        WriteResult w = WriteDocument(g.doc, g.header, g.defs.ClassDef, in);
        if (!w.ok) {
            std::fprintf(stderr, "%s\n", w.error.c_str());
            _exit(1);
        }
        std::printf("%-5s records            %zu\n", label, g.doc.DataList.size());
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (status != 0) return false;
    struct stat st {};
    stat(in.c_str(), &st);
    const double mb = st.st_size / 1048576.0;

    std::vector<double> cli, floor;
    long peakKb = 0;
    for (int i = 0; i < runs; ++i) {
        // The floor: the same bytes decoded and encoded again by iconv, each way its own process.
        Run dec = Spawn({"iconv", "-f", "CP932", "-t", "UTF-8", in}, utf8);
        Run enc = Spawn({"iconv", "-f", "UTF-8", "-t", "CP932", utf8}, back);
        if (dec.status != 0 || enc.status != 0) {
            std::fprintf(stderr, "iconv failed\n");
            return false;
        }
        floor.push_back(dec.seconds + enc.seconds);
        unlink(out.c_str());
        Run r = Spawn({Cli, "--folder", folder, "recalc", in, "-o", out});
        if (r.status != 0) {
            std::fprintf(stderr, "tavix-cli recalc failed (%d)\n", r.status);
            return false;
        }
        cli.push_back(r.seconds);
        peakKb = std::max(peakKb, r.peakKb);
    }
    const bool roundTrip = Shell("cmp -s " + Quote(in) + " " + Quote(back));
    const double c = Median(cli), f = Median(floor);
    std::printf("%-5s file size          %.1f MB\n", label, mb);
    std::printf("%-5s tavix-cli recalc   %.3f s  (%.2f x floor; target <= 1.3)\n", label, c, c / f);
    std::printf("%-5s iconv round trip   %.3f s%s\n", label, f, roundTrip ? "" : "  (bytes differ)");
    std::printf("%-5s peak memory        %.1f MB  (%.2f x file; target <= 1.3)\n", label, peakKb / 1024.0,
                peakKb / 1024.0 / mb);
    std::printf("%-5s output fnv1a       %016llx\n", label, FileHash(out));
    if (Peers) MeasurePeers(dir, in, label);
    if (!keep)
        for (const std::string& p : {in, out, utf8, back}) unlink(p.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = "/tmp", only;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
        else if (!std::strcmp(argv[i], "--keep")) keep = true;
        else if (!std::strcmp(argv[i], "--cli") && i + 1 < argc) Cli = argv[++i];
        else if (!std::strcmp(argv[i], "--peers")) Peers = true;
        else dir = argv[i];
    }
    const std::string folder = dir + "/cli-bench-installation";
    std::vector<std::string> names;
    if (!MakeInstallation(folder, names)) {
        std::fprintf(stderr, "could not make the installation in %s\n", folder.c_str());
        return 1;
    }
    bool ok = true;
    // Rows: 10 + 100 + 1,000 + 100,000 and 10 + 100 + 10,000 + 1,000,000, with their total rows.
    if (only.empty() || only == "100k") ok = ok && Measure(dir, folder, names, "100k", {10, 10, 10, 100}, 5, keep);
    if (only.empty() || only == "1m") ok = ok && Measure(dir, folder, names, "1m", {10, 10, 100, 100}, 3, keep);
    if (!keep) Shell("rm -rf " + Quote(folder));
    return ok ? 0 : 1;
}
