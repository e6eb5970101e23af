// The CP932 codec alone: decoding and encoding a 1,000,000-row document held
// in memory, against iconv(3) on the same bytes (each call given the whole
// file, iconv's best case). Both must give the same text and bytes.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iconv.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/docfile.h"
#include "engine/encoding.h"
#include "generate.h"

using namespace tavix;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Converts all of in; false when iconv refused something.
bool IconvAll(iconv_t cd, const std::string& in, std::string& out, size_t room) {
    // Puts the descriptor back in its initial state, since the same one serves every timed round
    // and a failed round could leave it mid-character.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // iconv writes into raw memory, so the string is given its full room first and cut to the
    // bytes really written afterwards.
    out.resize(room);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char* dst = out.data();
    size_t free = out.size();
    const size_t r = iconv(cd, &src, &left, &dst, &free);
    out.resize(dst - out.data());
    // Too little room also gives -1, so the caller's room must cover the worst case.
    return r != static_cast<size_t>(-1);
}

// Runs f three times and keeps the shortest, which drops rounds slowed by first allocations or
// other processes. f must therefore be repeatable and leave the same result each time.
template <class F>
double Best(F f) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, Seconds(t0, Clock::now()));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const std::string path = dir + "/tavix-bench-codec-1m.rsf";

    // Generated in a child: its records are not this process's memory.
    const pid_t pid = fork();
    if (pid == 0) {
        bench::GenerateOptions o;
        // The levels multiply: 10, 200, 5,000 and then 1,000,000 rows at the lowest.
        o.fanout = {10, 20, 25, 200};
        bench::GeneratedEstimate g = bench::GenerateEstimate(o);
        const WriteResult w = WriteDocument(g.doc, g.header, g.defs.ClassDef, path);
        // A document that fell back to UTF-8 is refused too, because both sides are timed on CP932
        // bytes.
        if (!w.ok || w.utf8) {
            std::fprintf(stderr, "%s\n", w.ok ? "the document was not written in CP932" : w.error.c_str());
            _exit(1);
        }
        std::printf("rows                    %zu\n", g.doc.DataList.size());
        std::fflush(stdout);
        // _exit flushes no stdio buffers, hence the fflush before it.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (status != 0) return 1;

    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        bytes = all.str();
    }
    unlink(path.c_str());

    iconv_t toUtf8 = iconv_open("UTF-8", "CP932"), toCp932 = iconv_open("CP932", "UTF-8");
    if (toUtf8 == reinterpret_cast<iconv_t>(-1) || toCp932 == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "no CP932 in iconv\n");
        return 1;
    }
    std::string iconvText, iconvBytes, text, back;
    bool iconvOk = true;
    // One CP932 byte gives at most three of UTF-8: a half-width katakana grows from 1 to 3, a
    // kanji only from 2 to 3.
    const double iconvDecode = Best([&] { iconvOk &= IconvAll(toUtf8, bytes, iconvText, bytes.size() * 3); });
    // Needs iconvText from the decode above. No character is longer in CP932 than in UTF-8, so the
    // input's size is room enough.
    const double iconvEncode = Best([&] { iconvOk &= IconvAll(toCp932, iconvText, iconvBytes, iconvText.size()); });
    bool ok = true;
    // One failed round keeps ok false. The last round's text is what the encoder below works on.
    const double decode = Best([&] {
        text.clear();
        ok &= Cp932Decoder().Decode(bytes, text, true);
    });
    const double encode = Best([&] {
        back.clear();
        ok &= Cp932Encoder().Encode(text, back);
    });
    iconv_close(toUtf8);
    iconv_close(toCp932);

    const bool identical = iconvOk && ok && text == iconvText && back == bytes && iconvBytes == bytes;
    const double ours = decode + encode, theirs = iconvDecode + iconvEncode;
    std::printf("file size               %.1f MB\n", bytes.size() / 1048576.0);
    std::printf("iconv decode + encode   %.3f s  (%.3f + %.3f)\n", theirs, iconvDecode, iconvEncode);
    std::printf("codec decode + encode   %.3f s  (%.3f + %.3f)\n", ours, decode, encode);
    std::printf("codec speed-up          %.1f x iconv\n", theirs / ours);
    std::printf("same text and bytes     %s\n", identical ? "yes" : "NO");
    // Only a difference in the output fails the run; a slow codec still returns 0.
    return identical ? 0 : 1;
}
