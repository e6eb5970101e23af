// The table codec against the C library's iconv, the converter it replaces:
// every code, every private-use character, random bytes, and the documents
// of the repository's corpora. The reference below is the iconv path as the
// engine had it: a byte iconv refuses is replaced or kept as an escape and
// skipped; escaped bytes are written back as themselves.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <random>
#include <sstream>

#include "cp932gen.h"
#include "engine/encoding.h"

using namespace tavix;

namespace {

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() { iconv_close(cd_); }
    bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts in; at a sequence iconv refuses, onBad(out, byte) either adds a
    // stand-in and the byte is skipped (true) or the conversion stops (false).
    template <class OnBad>
    bool Run(std::string_view in, std::string& out, OnBad onBad) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t left = in.size();
        while (left > 0) {
            char buffer[4096];
            char* dst = buffer;
            size_t room = sizeof buffer;
            const size_t r = iconv(cd_, &src, &left, &dst, &room);
            out.append(buffer, dst - buffer);
            if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
            if (!onBad(out, static_cast<unsigned char>(*src))) return false;
            ++src;
            --left;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return true;
    }

private:
    iconv_t cd_;
};

struct Decoded {
    std::string text;
    bool clean = true;
    bool operator==(const Decoded&) const = default;
};

void PrintTo(const Decoded& d, std::ostream* os) { *os << (d.clean ? "clean " : "not clean ") << '"' << d.text << '"'; }

Decoded IconvDecode(std::string_view in, bool keepBytes) {
    static Iconv cd("UTF-8", "CP932");
    Decoded d;
    cd.Run(in, d.text, [&](std::string& out, unsigned char b) {
        d.clean = false;
        if (keepBytes) AppendEscapedByte(out, b);
        else out += "\xEF\xBF\xBD";
        return true;
    });
    return d;
}

// ok false: the text could not be written.
struct Encoded {
    bool ok = true;
    std::string bytes;
    bool operator==(const Encoded& o) const { return ok == o.ok && (!ok || bytes == o.bytes); }
};

std::string Hex(std::string_view s);

void PrintTo(const Encoded& e, std::ostream* os) { *os << (e.ok ? Hex(e.bytes) : std::string("refused")); }

Encoded IconvEncode(std::string_view in) {
    static Iconv cd("CP932", "UTF-8");
    Encoded e;
    for (;;) {
        const size_t at = FindEscapedByte(in, 0);
        if (!cd.Run(in.substr(0, at), e.bytes, [](std::string&, unsigned char) { return false; })) {
            e.ok = false;
            return e;
        }
        if (at == std::string_view::npos) return e;
        e.bytes.push_back(static_cast<char>(EscapedByteAt(in, at)));
        in.remove_prefix(at + EscapedByteLength);
    }
}

Decoded TableDecode(std::string_view in, bool keepBytes) {
    Decoded d;
    d.clean = Cp932Decoder().Decode(in, d.text, keepBytes);
    return d;
}

Encoded TableEncode(std::string_view in) {
    Encoded e;
    e.ok = Cp932Encoder().Encode(in, e.bytes);
    return e;
}

std::string Utf8Of(unsigned cp) {
    std::string s;
    if (cp < 0x80) {
        s.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return s;
}

std::string Hex(std::string_view s) {
    std::string out;
    char b[4];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    return out;
}

// Both directions of one byte string against iconv; the text read with kept
// bytes writes back as iconv's path writes it.
void ExpectSameAsIconv(std::string_view bytes) {
    for (bool keep : {false, true}) {
        const Decoded want = IconvDecode(bytes, keep), got = TableDecode(bytes, keep);
        ASSERT_EQ(got, want) << Hex(bytes) << (keep ? " keeping bytes" : "");
    }
    const std::string text = IconvDecode(bytes, true).text;
    ASSERT_EQ(TableEncode(text), IconvEncode(text)) << Hex(bytes);
}

}  // namespace

TEST(Cp932Tables, AreWhatTheGeneratorMakesFromIconvNow) {
    std::string error;
    const std::string generated = tools::Cp932TablesSource(error);
    ASSERT_FALSE(generated.empty()) << error;
    std::ifstream in(TAVIX_SOURCE_DIR "/src/engine/cp932tables.cpp", std::ios::binary);
    std::stringstream committed;
    committed << in.rdbuf();
    // Differing: run tools/cp932tables on src/engine/cp932tables.cpp.
    EXPECT_TRUE(committed.str() == generated) << "the committed tables differ from this iconv's";
}

TEST(Cp932Codec, DecodesEverySingleAndDoubleByteCodeAsIconv) {
    ASSERT_TRUE(Iconv("UTF-8", "CP932").Valid());
    int mapped = 0;
    for (int first = 0; first < 256; ++first) {
        ExpectSameAsIconv(std::string(1, static_cast<char>(first)));
        for (int second = 0; second < 256; ++second) {
            const std::string pair{static_cast<char>(first), static_cast<char>(second)};
            ExpectSameAsIconv(pair);
            // After a complete character, and at the end of a longer text.
            ExpectSameAsIconv("\x82\xA0" + pair + "z");
            if (first >= 0x81 && IconvDecode(pair, false).clean) ++mapped;
        }
    }
    // The JIS rows, NEC and IBM extensions and the user area are all there.
    EXPECT_GT(mapped, 9000);
}

TEST(Cp932Codec, EncodesEveryCharacterAsIconv) {
    ASSERT_TRUE(Iconv("CP932", "UTF-8").Valid());
    int written = 0;
    for (unsigned cp = 1; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        if (cp >= 0x10000 && cp < 0xE0000 && cp % 97 != 0) continue;  // nothing there maps; a sample
        const std::string text = "a" + Utf8Of(cp) + "b";
        const Encoded want = IconvEncode(text), got = TableEncode(text);
        if (cp >= 0xE0000 && cp <= 0xE007F) {
            // iconv drops tag characters without a word; ours refuses them,
            // so a document holding one is kept in UTF-8 instead.
            EXPECT_EQ(want.bytes, "ab");
            EXPECT_FALSE(got.ok) << std::hex << cp;
            continue;
        }
        ASSERT_EQ(got, want) << std::hex << "U+" << cp;
        if (got.ok) {
            ++written;
            // What is written reads back as iconv reads it (the duplicates
            // of the extensions read as the code iconv chose to write).
            EXPECT_EQ(TableDecode(got.bytes, false), IconvDecode(got.bytes, false));
        }
    }
    EXPECT_GT(written, 9000);
    // Text that is not UTF-8 is refused as iconv refuses it.
    for (std::string_view bad : {"\xC3", "\xC3\x28", "\xE3\x81", "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80", "\xFF"})
        EXPECT_FALSE(TableEncode(std::string("x") + std::string(bad)).ok) << Hex(bad);
}

// The user area (U+E000-U+E757) is CP932's, the rest of the private-use
// block is not; the escapes of kept bytes are written as their bytes.
TEST(Cp932Codec, PrivateUseCharactersAsIconv) {
    int user = 0;
    for (unsigned cp = 0xE000; cp <= 0xF8FF; ++cp) {
        const std::string text = Utf8Of(cp);
        if (IsEscapedByteAt(text, 0)) {
            EXPECT_EQ(TableEncode(text).bytes, std::string(1, static_cast<char>(EscapedByteAt(text, 0))));
            continue;
        }
        const Encoded want = IconvEncode(text), got = TableEncode(text);
        ASSERT_EQ(got, want) << std::hex << cp;
        if (got.ok) {
            ++user;
            EXPECT_EQ(TableDecode(got.bytes, true).text, text);
        }
    }
    EXPECT_EQ(user, 0xE757 - 0xE000 + 1);
}

TEST(Cp932Codec, RandomBytesAndTextAsIconv) {
    std::mt19937 rng(932);
    // Bytes weighted toward lead and trail ranges, with ASCII and the bytes
    // that are never CP932 (0x80, 0xA0, 0xFD-0xFF) among them.
    const auto byte = [&] {
        switch (rng() % 4) {
        case 0: return static_cast<char>(rng() % 0x80);
        case 1: return static_cast<char>(0x81 + rng() % 0x1F);
        case 2: return static_cast<char>(0xE0 + rng() % 0x20);
        default: return static_cast<char>(rng() % 0x100);
        }
    };
    for (int i = 0; i < 20000; ++i) {
        std::string bytes(rng() % 40, '\0');
        for (char& c : bytes) c = byte();
        ExpectSameAsIconv(bytes);
        if (HasFatalFailure()) return;
    }
    // UTF-8 text mixing writable and unwritable characters, escapes and
    // broken sequences, longer than one output block.
    const std::vector<std::string> pieces = {"a", "数量", "ｶﾞ", "①", "～", "\xE2\x80\x94", "￢", "∵", "\xEE\x80\x80",
                                             "𠮷", "é", "\xEF\x9E\x81", "\xC3", "\xE3\x81", "\xED\xA0\x80", "\t"};
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        const int n = i % 100 == 0 ? 3000 : static_cast<int>(rng() % 30);
        for (int k = 0; k < n; ++k) text += pieces[rng() % (i % 2 ? pieces.size() : 11)];
        ASSERT_EQ(TableEncode(text), IconvEncode(text)) << text;
    }
}

// Every file the repository keeps as input (fuzz seeds and crashers, the
// sample installation, fixtures), line by line as the readers take them.
TEST(Cp932Codec, CorpusFilesAsIconv) {
    namespace fs = std::filesystem;
    int files = 0;
    for (const char* root : {"/fuzz/corpus", "/data/sample", "/tests/cli/fixtures", "/tests/output/fixtures"}) {
        for (const auto& entry : fs::recursive_directory_iterator(std::string(TAVIX_SOURCE_DIR) + root)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream all;
            all << in.rdbuf();
            const std::string bytes = all.str();
            SCOPED_TRACE(entry.path().string());
            ExpectSameAsIconv(bytes);
            for (size_t pos = 0; pos < bytes.size();) {
                const size_t end = std::min(bytes.find('\n', pos), bytes.size());
                ExpectSameAsIconv(std::string_view(bytes).substr(pos, end - pos));
                pos = end + 1;
            }
            ++files;
        }
    }
    EXPECT_GT(files, 20);
}
