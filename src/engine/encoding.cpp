/*
 * Converts text between CP932 and UTF-8 and can carry bytes that are no character through the
 * round trip. Such a byte is kept as a lone surrogate in three-byte form, which strict UTF-8 does
 * not allow, so it cannot be confused with real text; the encoder turns it back into the byte.
 * Code that accepts these escapes must test for them before asking Utf8SequenceLength, which
 * rejects them. Both directions share lookup tables built at first use and skip them for pure
 * ASCII.
 */
#include "engine/encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/cp932tables.h"

namespace tavix {

namespace {

constexpr std::string_view Replacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) return 1;
    size_t n;
    // Bounds of the second byte, narrowed for some leads: E0 and F0 exclude overlong forms, ED
    // excludes surrogates (and so escaped bytes), and F4 excludes anything above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c == 0xE0) { n = 3; lo = 0xA0; }
    else if (c >= 0xE1 && c <= 0xEC) n = 3;
    else if (c == 0xED) { n = 3; hi = 0x9F; }
    else if (c >= 0xEE && c <= 0xEF) n = 3;
    else if (c == 0xF0) { n = 4; lo = 0x90; }
    else if (c >= 0xF1 && c <= 0xF3) n = 4;
    else if (c == 0xF4) { n = 4; hi = 0x8F; }
    else return 0;
    if (i + n > s.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}

// Flat views of the generated tables, built on first use: a pair of bytes
// (lead << 8 | trail) to its character, a character to its bytes.
struct Lookup {
    // Zero means no entry in both arrays. That is unambiguous because ASCII, NUL included, is
    // handled before any lookup.
    uint16_t decode[65536] = {};
    uint16_t encode[65536] = {};

    Lookup() {
        for (int i = 0; i < cp932::LeadCount; ++i)
            for (int t = 0; t < 256; ++t) decode[cp932::Leads[i] << 8 | t] = cp932::Pairs[i * 256 + t];
        for (unsigned i = 0; i < cp932::WritableCount; ++i)
            encode[cp932::WritableCharacters[i]] = cp932::WrittenBytes[i];
    }
};

// The first call builds the tables; initialization of a local static is thread-safe, and later
// calls just read them.
const Lookup& Tables() {
    // Never freed: usable from any static destructor.
    static const Lookup* lookup = new Lookup;
    return *lookup;
}

// Writes the UTF-8 form of a BMP code point at p; returns the end.
inline char* PutUtf8(char* p, unsigned cp) {
    // The caller provides room for three bytes. Surrogates are not rejected, which the escapes
    // rely on. U+3042, for example, becomes E3 81 82.
    if (cp < 0x80) {
        *p++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *p++ = static_cast<char>(0xC0 | (cp >> 6));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *p++ = static_cast<char>(0xE0 | (cp >> 12));
        *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return p;
}

// Byte 0x80 becomes ED B2 80 and 0xFF becomes ED B3 BF.
char* PutEscapedByte(char* p, unsigned char byte) {
    return PutUtf8(p, EscapedByteBase + byte);
}

// Eight bytes at a time while they are all ASCII, copied as they are.
inline void CopyAscii(const unsigned char* s, size_t& i, size_t stop, char*& p) {
    while (i + 8 <= stop) {
        uint64_t w;
        std::memcpy(&w, s + i, 8);
        // One set high bit among the eight bytes ends the loop with i and p at the start of that
        // group; the caller goes on byte by byte.
        if (w & 0x8080808080808080ull) break;
        std::memcpy(p, &w, 8);
        p += 8;
        i += 8;
    }
}

size_t AsciiPrefix(std::string_view in) {
    size_t i = 0;
    while (i < in.size() && static_cast<unsigned char>(in[i]) < 0x80) ++i;
    return i;
}

}  // namespace

// Appends to out. A false result means that some byte was no character; the rest is decoded all
// the same.
bool Cp932Decoder::Decode(std::string_view in, std::string& out, bool keepBytes) {
    // Plain ASCII is the same in both; most of a document is.
    const size_t ascii = AsciiPrefix(in);
    out.append(in.data(), ascii);
    if (ascii == in.size()) return true;
    const Lookup& t = Tables();
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const size_t n = in.size();
    bool clean = true;
    // Every byte gives at most three bytes of UTF-8; filled a block at a time.
    constexpr size_t Block = 1 << 15;
    out.reserve(out.size() + n + n / 2);
    size_t used = out.size();
    for (size_t i = ascii; i < n;) {
        const size_t stop = std::min(n, i + Block);
        // A pair that starts on the block's last byte takes its trail byte from beyond stop, but
        // still writes at most three bytes for a start inside the block. The next round begins at
        // the advanced i.
        out.resize(used + (stop - i) * 3 + 3);
        // Fetched anew for each block, since the resize may have moved the buffer.
        char* p = out.data() + used;
        while (i < stop) {
            const unsigned char c = s[i];
            if (c < 0x80) {
                *p++ = static_cast<char>(c);
                ++i;
                CopyAscii(s, i, stop, p);
                continue;
            }
            const unsigned u = cp932::Single[c];
            if (u < cp932::NotCharacter) {
                p = PutUtf8(p, u);
                ++i;
                continue;
            }
            // Compared with n rather than stop, so that a pair lying across a block edge is not
            // torn apart.
            if (u == cp932::LeadByte && i + 1 < n) {
                if (const unsigned v = t.decode[c << 8 | s[i + 1]]) {
                    p = PutUtf8(p, v);
                    i += 2;
                    continue;
                }
            }
            // Not a character (or a lead byte cut off at the end): this one
            // byte is replaced or kept, and the next is read afresh.
            clean = false;
            if (keepBytes) {
                p = PutEscapedByte(p, c);
            } else {
                std::memcpy(p, Replacement.data(), Replacement.size());
                p += Replacement.size();
            }
            ++i;
        }
        used = p - out.data();
    }
    out.resize(used);
    return clean;
}

// Appends to out and, unlike the decoder, stops at the first character it cannot write. It then
// returns false, with everything before that character in out.
bool Cp932Encoder::Encode(std::string_view in, std::string& out) {
    const size_t ascii = AsciiPrefix(in);
    out.append(in.data(), ascii);
    if (ascii == in.size()) return true;
    const Lookup& t = Tables();
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const size_t n = in.size();
    // CP932 is never longer than the UTF-8 it comes from.
    size_t used = out.size();
    out.resize(used + n - ascii);
    char* p = out.data() + used;
    bool ok = true;
    for (size_t i = ascii; i < n;) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            *p++ = static_cast<char>(c);
            ++i;
            CopyAscii(s, i, n, p);
            continue;
        }
        // Bytes kept from reading go back as they were.
        if (IsEscapedByteAt(in, i)) {
            *p++ = static_cast<char>(EscapedByteAt(in, i));
            i += EscapedByteLength;
            continue;
        }
        // An escaped byte would get length 0 here and fail the whole text, hence the test above
        // comes first.
        const size_t len = Utf8SequenceLength(in, i);
        if (len == 0 || len == 4) {
            ok = false;  // not UTF-8, or beyond what CP932 holds
            break;
        }
        // Only lengths 2 and 3 arrive here. E3 81 82 gives 3 << 12 | 1 << 6 | 2 = 0x3042.
        const unsigned cp = len == 2 ? (c & 0x1F) << 6 | (s[i + 1] & 0x3F)
                                     : (c & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F);
        const unsigned b = t.encode[cp];
        if (b == 0) {
            ok = false;
            break;
        }
        // The lead byte goes first: 0x82A0 is written as 82 A0, while a value up to 0xFF is a
        // single byte.
        if (b > 0xFF) *p++ = static_cast<char>(b >> 8);
        *p++ = static_cast<char>(b & 0xFF);
        i += len;
    }
    // Cuts off the unused room, after a failure too.
    out.resize(p - out.data());
    return ok;
}

std::string Cp932ToUtf8(std::string_view in, bool* clean) {
    Cp932Decoder d;
    std::string out;
    bool ok = d.Decode(in, out);
    if (clean) *clean = ok;
    return out;
}

// Replaces what out held, whereas Encode appends. As out is cleared first, in must not be a view
// of it. After a failure out holds the part converted so far.
bool Utf8ToCp932(std::string_view in, std::string& out) {
    Cp932Encoder e;
    out.clear();
    return e.Encode(in, out);
}

// Meant for raw input: an escape already in the text is not recognized. Its three bytes are each
// invalid and are each replaced or, with keepBytes, escaped again, so a second pass is not
// harmless.
bool SanitizeUtf8(std::string_view in, std::string& out, bool keepBytes) {
    bool clean = true;
    out.reserve(out.size() + in.size());
    for (size_t i = 0; i < in.size();) {
        size_t n = Utf8SequenceLength(in, i);
        if (n == 0) {
            if (keepBytes) AppendEscapedByte(out, static_cast<unsigned char>(in[i]));
            else out += Replacement;
            clean = false;
            ++i;
        } else {
            out.append(in.data() + i, n);
            i += n;
        }
    }
    return clean;
}

bool IsEscapedByteAt(std::string_view text, size_t at) {
    // U+DC80-U+DCFF: ED B2/B3 and a continuation byte.
    if (at + EscapedByteLength > text.size() || static_cast<unsigned char>(text[at]) != 0xED) return false;
    const unsigned char b1 = static_cast<unsigned char>(text[at + 1]), b2 = static_cast<unsigned char>(text[at + 2]);
    return (b1 == 0xB2 || b1 == 0xB3) && (b2 & 0xC0) == 0x80;
}

// Accepts valid UTF-8 mixed with escaped bytes; empty text passes.
bool IsEngineText(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        if (IsEscapedByteAt(text, i)) {
            i += EscapedByteLength;
            continue;
        }
        const size_t n = Utf8SequenceLength(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Takes bytes from 0x80 up. A lower one would give a sequence that IsEscapedByteAt does not
// recognize, and it could not be restored.
void AppendEscapedByte(std::string& out, unsigned char byte) {
    char b[EscapedByteLength];
    PutEscapedByte(b, byte);
    out.append(b, EscapedByteLength);
}

size_t FindEscapedByte(std::string_view text, size_t from) {
    // ED is never a continuation byte, so a hit is a possible start. Ordinary characters with this
    // lead, such as U+D55C (ED 95 9C), are passed over.
    for (size_t i = text.find('\xED', from); i != std::string_view::npos; i = text.find('\xED', i + 1))
        if (IsEscapedByteAt(text, i)) return i;
    return std::string_view::npos;
}

// Call only where IsEscapedByteAt holds, as the length is not checked here. The low bit of the
// second byte is bit 6 of the result: ED B3 85 gives 0x80 | 0x40 | 0x05 = 0xC5.
unsigned char EscapedByteAt(std::string_view text, size_t at) {
    const unsigned char b1 = static_cast<unsigned char>(text[at + 1]), b2 = static_cast<unsigned char>(text[at + 2]);
    return static_cast<unsigned char>(0x80 | ((b1 & 1) << 6) | (b2 & 0x3F));
}

// The result holds raw bytes again and need not be valid UTF-8.
std::string RestoreEscapedBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (size_t at = FindEscapedByte(text, 0); at != std::string_view::npos; at = FindEscapedByte(text, pos)) {
        out.append(text.substr(pos, at - pos));
        out.push_back(static_cast<char>(EscapedByteAt(text, at)));
        pos = at + EscapedByteLength;
    }
    out.append(text.substr(pos));
    return out;
}

// For text that must be valid UTF-8 outside the engine; the original bytes are lost. Escape and
// replacement both take three bytes, so the length stays the same.
std::string ReplaceEscapedBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (size_t at = FindEscapedByte(text, 0); at != std::string_view::npos; at = FindEscapedByte(text, pos)) {
        out.append(text.substr(pos, at - pos));
        out += Replacement;
        pos = at + EscapedByteLength;
    }
    out.append(text.substr(pos));
    return out;
}

// Counts the bytes that start a character, so an escaped byte counts as one.
size_t Utf8Length(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string_view Utf8Prefix(std::string_view text, size_t n) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80) {
            // Cuts where character n + 1 would start, so no sequence is split: for E3 81 82 61 and
            // n = 1 the first three bytes are returned. With n = 0 the result is empty, and a
            // shorter text comes back whole. The view shares the storage of text.
            if (count == n) return text.substr(0, i);
            ++count;
        }
    }
    return text;
}

}  // namespace tavix
