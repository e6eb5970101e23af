// A small stand-in for libFuzzer when the compiler has none: runs the seed
// files given on the command line, then random mutations of them.
//   <driver> [-runs=N] [-max_total_time=SECONDS] [-seed=N] [-max_len=N] [files or folders...]
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Sanitizer reports end in abort(), so the handler below saves the input.
extern "C" const char* __asan_default_options() { return "abort_on_error=1"; }
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:abort_on_error=1:print_stacktrace=1"; }

namespace {

using Bytes = std::vector<uint8_t>;

// The input being run, written to "crash-input" in the working folder when it
// brings the driver down, to go into the corpus once it is fixed.
const Bytes* current = nullptr;

void SaveCrasher(int sig) {
    if (current) {
        const int fd = open("crash-input", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            const ssize_t n = write(fd, current->data(), current->size());
            (void)n;
            close(fd);
        }
        static const char note[] = "standalone fuzz: input saved as crash-input\n";
        const ssize_t m = write(2, note, sizeof note - 1);
        (void)m;
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

void AddFile(const std::filesystem::path& p, std::vector<Bytes>& corpus) {
    std::ifstream in(p, std::ios::binary);
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Mutate(Bytes& b, const std::vector<Bytes>& corpus, std::mt19937_64& rng, size_t maxLen) {
    // Bytes that matter to line-based text formats are tried more often.
    static const uint8_t interesting[] = {'\r', '\n', ' ', '\t', '\'', '"', '[', ']', '=', '-', '$',
                                          '(', ')', '0', '9', 0x81, 0x82, 0xE0, 0xFF, 0x00};
    const int steps = 1 + static_cast<int>(rng() % 8);
    for (int s = 0; s < steps; ++s) {
        const size_t pos = b.empty() ? 0 : rng() % (b.size() + 1);
        switch (rng() % 7) {
        case 0:  // flip a bit
            if (!b.empty()) b[rng() % b.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case 1:  // insert an interesting byte
            b.insert(b.begin() + pos, interesting[rng() % sizeof interesting]);
            break;
        case 2:  // erase a run
            if (!b.empty()) {
                const size_t at = rng() % b.size();
                const size_t n = 1 + rng() % std::min<size_t>(16, b.size() - at);
                b.erase(b.begin() + at, b.begin() + at + n);
            }
            break;
        case 3:  // duplicate a run
            if (!b.empty()) {
                const size_t at = rng() % b.size();
                const size_t n = 1 + rng() % std::min<size_t>(64, b.size() - at);
                Bytes run(b.begin() + at, b.begin() + at + n);
                const int times = 1 + static_cast<int>(rng() % 4);
                for (int t = 0; t < times; ++t) b.insert(b.begin() + pos, run.begin(), run.end());
            }
            break;
        case 4:  // splice in part of another input
            if (!corpus.empty()) {
                const Bytes& o = corpus[rng() % corpus.size()];
                if (!o.empty()) {
                    const size_t at = rng() % o.size();
                    const size_t n = 1 + rng() % (o.size() - at);
                    b.insert(b.begin() + pos, o.begin() + at, o.begin() + at + n);
                }
            }
            break;
        case 5:  // random byte
            if (!b.empty()) b[rng() % b.size()] = static_cast<uint8_t>(rng());
            break;
        case 6:  // a long run of one byte
            b.insert(b.begin() + pos, 1 + rng() % 700, interesting[rng() % sizeof interesting]);
            break;
        }
    }
    if (b.size() > maxLen) b.resize(maxLen);
}

}  // namespace

int main(int argc, char** argv) {
    long long runs = -1;
    double maxSeconds = 60;
    uint64_t seed = std::random_device{}();
    size_t maxLen = 1 << 16;
    std::vector<Bytes> corpus;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "-runs=", 6) == 0) runs = std::atoll(a + 6);
        else if (std::strncmp(a, "-max_total_time=", 16) == 0) maxSeconds = std::atof(a + 16);
        else if (std::strncmp(a, "-seed=", 6) == 0) seed = std::strtoull(a + 6, nullptr, 10);
        else if (std::strncmp(a, "-max_len=", 9) == 0) maxLen = std::strtoull(a + 9, nullptr, 10);
        else if (a[0] == '-') std::fprintf(stderr, "ignoring option %s\n", a);
        else if (std::filesystem::is_directory(a)) {
            for (const auto& e : std::filesystem::directory_iterator(a))
                if (e.is_regular_file()) AddFile(e.path(), corpus);
        } else {
            AddFile(a, corpus);
        }
    }
    std::fprintf(stderr, "seed %llu, %zu inputs\n", static_cast<unsigned long long>(seed), corpus.size());
    for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) signal(sig, SaveCrasher);
    for (const Bytes& b : corpus) {
        current = &b;
        LLVMFuzzerTestOneInput(b.data(), b.size());
    }
    if (corpus.empty()) corpus.emplace_back();

    std::mt19937_64 rng(seed);
    const auto start = std::chrono::steady_clock::now();
    long long done = 0;
    for (; runs < 0 || done < runs; ++done) {
        if ((done & 255) == 0) {
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (elapsed >= maxSeconds) break;
        }
        Bytes b = corpus[rng() % corpus.size()];
        Mutate(b, corpus, rng, maxLen);
        current = &b;
        LLVMFuzzerTestOneInput(b.data(), b.size());
        current = nullptr;
        // Keep some mutants as parents so that damage accumulates.
        if (rng() % 64 == 0 && corpus.size() < 256) corpus.push_back(std::move(b));
    }
    std::fprintf(stderr, "done: %lld runs\n", done);
    return 0;
}
