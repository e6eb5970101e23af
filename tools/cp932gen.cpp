#include "cp932gen.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iconv.h>
#include <vector>

namespace tavix::tools {

namespace {

enum class Outcome { Done, Incomplete, Invalid };

// Converts all of in through cd; Done only when every byte was consumed.
Outcome Run(iconv_t cd, const std::string& in, std::string& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buffer[32];
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.assign(buffer, dst - buffer);
    if (r == static_cast<size_t>(-1)) return errno == EINVAL ? Outcome::Incomplete : Outcome::Invalid;
    // Flush any state.
    r = iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.assign(buffer, dst - buffer);
    return srcLeft == 0 ? Outcome::Done : Outcome::Invalid;
}

// The one code point of UTF-8 text, or -1 when it is not exactly one.
long OneCodePoint(const std::string& s) {
    if (s.empty()) return -1;
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    size_t n = b(0) < 0x80 ? 1 : b(0) < 0xE0 ? 2 : b(0) < 0xF0 ? 3 : 4;
    if (s.size() != n) return -1;
    if (n == 1) return b(0);
    long cp = b(0) & (0x3F >> (n - 1));
    for (size_t i = 1; i < n; ++i) cp = (cp << 6) | (b(i) & 0x3F);
    return cp;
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

void Hex(std::string& out, unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "0x%04X", v);
    out += b;
}

// Values written sixteen to a line.
void Values(std::string& out, const std::vector<unsigned>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        out += i % 16 == 0 ? "    " : " ";
        Hex(out, values[i]);
        out += ',';
        if (i % 16 == 15 || i + 1 == values.size()) out += '\n';
    }
}

}  // namespace

std::string Cp932TablesSource(std::string& error) {
    iconv_t dec = iconv_open("UTF-8", "CP932");
    iconv_t enc = iconv_open("CP932", "UTF-8");
    if (dec == reinterpret_cast<iconv_t>(-1) || enc == reinterpret_cast<iconv_t>(-1)) {
        error = "iconv has no CP932 converter";
        return {};
    }
    struct Close {
        iconv_t a, b;
        ~Close() {
            if (a != reinterpret_cast<iconv_t>(-1)) iconv_close(a);
            if (b != reinterpret_cast<iconv_t>(-1)) iconv_close(b);
        }
    } close{dec, enc};

    // Single bytes: a code point, a lead byte or nothing.
    std::vector<unsigned> single(256);
    std::vector<int> leads;
    std::string out;
    for (unsigned b = 0; b < 256; ++b) {
        const Outcome o = Run(dec, std::string(1, static_cast<char>(b)), out);
        if (o == Outcome::Done) {
            const long cp = OneCodePoint(out);
            if (cp < 0 || cp >= 0xFFFE) {
                error = "byte " + std::to_string(b) + " decodes to more than one BMP character";
                return {};
            }
            single[b] = static_cast<unsigned>(cp);
        } else if (o == Outcome::Incomplete) {
            single[b] = 0xFFFF;
            leads.push_back(static_cast<int>(b));
        } else {
            single[b] = 0xFFFE;
        }
    }
    // The engine's header fixes the count, so the tables are arrays of known size.
    if (leads.size() != 60) {
        error = std::to_string(leads.size()) + " lead bytes, not 60";
        return {};
    }
    // Pairs: every trail byte after every lead byte; 0 where the pair is not a character.
    std::vector<unsigned> pairs;
    for (int lead : leads) {
        for (unsigned t = 0; t < 256; ++t) {
            std::string in{static_cast<char>(lead), static_cast<char>(t)};
            unsigned v = 0;
            if (Run(dec, in, out) == Outcome::Done) {
                const long cp = OneCodePoint(out);
                if (cp <= 0 || cp >= 0xFFFE) {
                    error = "pair " + std::to_string(lead) + " " + std::to_string(t) + " is not one BMP character";
                    return {};
                }
                v = static_cast<unsigned>(cp);
            }
            pairs.push_back(v);
        }
    }
    // Every Unicode scalar value iconv can write, with the bytes it chooses.
    std::vector<unsigned> from, to;
    for (unsigned cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        if (Run(enc, Utf8Of(cp), out) != Outcome::Done) continue;
        // iconv writes the tag characters U+E0000-U+E007F as nothing; left
        // out here, a text holding one is kept in UTF-8 instead of losing it.
        if (out.empty()) continue;
        if (cp >= 0x10000 || out.size() > 2) {
            error = "U+" + std::to_string(cp) + " is written in a form the tables cannot hold";
            return {};
        }
        from.push_back(cp);
        to.push_back(out.size() == 1 ? static_cast<unsigned char>(out[0])
                                     : (static_cast<unsigned char>(out[0]) << 8) | static_cast<unsigned char>(out[1]));
    }

    std::string s;
    s += "// Generated by tools/cp932tables from the C library's iconv; do not edit.\n"
         "// The test of the tables generates them again and compares.\n"
         "#include \"engine/cp932tables.h\"\n\nnamespace tavix::cp932 {\n\n";
    s += "// Per byte: its character, LeadByte, or NotCharacter.\n";
    s += "const uint16_t Single[256] = {\n";
    Values(s, single);
    s += "};\n\n";
    s += "// The lead bytes in order; Pairs holds 256 entries (every trail byte) for each.\n";
    s += "const uint8_t Leads[LeadCount] = {\n";
    {
        std::vector<unsigned> l(leads.begin(), leads.end());
        Values(s, l);
    }
    s += "};\n\n";
    s += "// The character of lead and trail byte, 0 where the pair is none.\n";
    s += "const uint16_t Pairs[LeadCount * 256] = {\n";
    Values(s, pairs);
    s += "};\n\n";
    s += "// Every character that can be written, ascending, and its bytes (one byte below 0x100).\n";
    s += "const uint16_t WritableCount = " + std::to_string(from.size()) + ";\n";
    s += "const uint16_t WritableCharacters[] = {\n";
    Values(s, from);
    s += "};\nconst uint16_t WrittenBytes[] = {\n";
    Values(s, to);
    s += "};\n\n}  // namespace tavix::cp932\n";
    return s;
}

}  // namespace tavix::tools
