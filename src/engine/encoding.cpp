/*
 * Converts between CP932 and UTF-8 through iconv and checks UTF-8 without it. Bytes that are not
 * valid text become either U+FFFD or, with keepBytes, a three-byte escape character that Encode
 * and RestoreEscapedBytes turn back into the original byte, so unreadable input can survive a load
 * and a save. Decoder and encoder each hold one iconv descriptor with conversion state, so one
 * object must not be used by two threads at once. Most functions append to `out` rather than
 * replace it.
 */
#include "engine/encoding.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace tavix {

namespace {

// U+FFFD, the Unicode replacement character, as UTF-8.
constexpr std::string_view Replacement = "\xEF\xBF\xBD";

iconv_t Handle(void* p) { return static_cast<iconv_t>(p); }

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) return 1;
    size_t n;
    // Only the second byte has limits that depend on the first. They shut out overlong forms (E0,
    // F0), surrogates (ED) and values above U+10FFFF (F4); E0 80 80, for example, fails because 80
    // is below A0.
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
    // A sequence cut off by the end of the text is invalid; this test also keeps the reads below
    // inside the view.
    if (i + n > s.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}

// Runs in through cd, appending to out. At a sequence cd cannot convert
// (EILSEQ, or EINVAL for one cut off at the end), onInvalid(out, byte) gets
// its first byte and decides: true when it appended a replacement and that
// byte is to be skipped, false to stop. Returns false when it stopped.
template <class OnInvalid>
bool Convert(void* handle, std::string_view in, std::string& out, size_t estimate, OnInvalid onInvalid) {
    iconv_t cd = Handle(handle);
    // Returns the descriptor to its initial state, which an earlier conversion may have left
    // changed.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // iconv's signature wants a non-const pointer, but it only reads the input.
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    size_t used = out.size();
    out.resize(used + estimate + 16);
    bool ok = true;
    while (srcLeft > 0) {
        // Derived afresh on each pass, because a resize may have moved the buffer.
        char* dst = out.data() + used;
        size_t dstLeft = out.size() - used;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        // iconv advances both pointers even when it fails, so what it wrote before the error is
        // counted before errno is looked at.
        used = dst - out.data();
        if (r != static_cast<size_t>(-1)) break;
        // The output is full, which is no fault of the input: grow and go on from where src
        // stands.
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // Cuts the spare room off so that a replacement is appended directly behind the converted
        // text.
        out.resize(used);
        if (!onInvalid(out, static_cast<unsigned char>(*src))) {
            ok = false;
            break;
        }
        used = out.size();
        out.resize(used + srcLeft * 2 + 16);
        // Only one byte is skipped, and the next is tried as the start of a new character. In
        // CP932 81 20, the 81 is marked and the blank survives.
        ++src;
        --srcLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    if (out.size() > used) out.resize(used);
    return ok;
}

// Lets the plain start of a text bypass iconv. A CP932 trail byte can be below 0x80, but only
// after a lead byte, so everything before the first high byte really is ASCII.
size_t AsciiPrefix(std::string_view in) {
    size_t i = 0;
    while (i < in.size() && static_cast<unsigned char>(in[i]) < 0x80) ++i;
    return i;
}

// The value iconv_open returns on failure, in the type the classes store.
const auto NoHandle = reinterpret_cast<void*>(static_cast<intptr_t>(-1));

}  // namespace

// iconv_open takes the target encoding first, then the source.
Cp932Decoder::Cp932Decoder() : cd_(iconv_open("UTF-8", "CP932")) {}
Cp932Decoder::~Cp932Decoder() {
    if (cd_ != NoHandle) iconv_close(Handle(cd_));
}

bool Cp932Decoder::Decode(std::string_view in, std::string& out, bool keepBytes) {
    // Plain ASCII is the same in both; most of a document is.
    const size_t i = AsciiPrefix(in);
    out.append(in.data(), i);
    if (i == in.size()) return true;
    in.remove_prefix(i);
    bool clean = true;
    auto bad = [keepBytes](std::string& o, unsigned char b) {
        if (keepBytes) AppendEscapedByte(o, b);
        else o += Replacement;
    };
    if (cd_ == NoHandle) {
        // No converter: keep ASCII, replace the rest, report it.
        for (char c : in) {
            if (static_cast<unsigned char>(c) < 0x80) out.push_back(c);
            else bad(out, static_cast<unsigned char>(c));
        }
        return false;
    }
    // Twice the input is only an estimate: a half-width katakana is one byte in CP932 and three in
    // UTF-8, and Convert grows the buffer when needed. The callback never stops the conversion, so
    // `clean` carries the outcome, not Convert's return value.
    Convert(cd_, in, out, in.size() * 2, [&](std::string& o, unsigned char b) {
        clean = false;
        bad(o, b);
        return true;
    });
    return clean;
}

Cp932Encoder::Cp932Encoder() : cd_(iconv_open("CP932", "UTF-8")) {}
Cp932Encoder::~Cp932Encoder() {
    if (cd_ != NoHandle) iconv_close(Handle(cd_));
}

// Fails at the first character CP932 lacks; what was converted up to there stays in `out`, so the
// caller must discard it on false.
bool Cp932Encoder::Encode(std::string_view in, std::string& out) {
    const size_t i = AsciiPrefix(in);
    out.append(in.data(), i);
    if (i == in.size()) return true;
    in.remove_prefix(i);
    // Bytes kept from reading go back as they were; the text between them is converted.
    for (;;) {
        const size_t next = FindEscapedByte(in, 0);
        const std::string_view text = in.substr(0, next);
        if (!text.empty()) {
            // Tested only when there is text to convert; ASCII and kept bytes need no converter.
            if (cd_ == NoHandle) return false;
            if (!Convert(cd_, text, out, text.size(), [](std::string&, unsigned char) { return false; })) return false;
        }
        if (next == std::string_view::npos) return true;
        out.push_back(static_cast<char>(EscapedByteAt(in, next)));
        in.remove_prefix(next + 3);
    }
}

// Opens a converter for each call; a caller with many strings does better to keep one
// Cp932Decoder.
std::string Cp932ToUtf8(std::string_view in, bool* clean) {
    Cp932Decoder d;
    std::string out;
    bool ok = d.Decode(in, out);
    if (clean) *clean = ok;
    return out;
}

// Unlike Encode, this replaces what `out` held; after a failure it contains the part converted so
// far.
bool Utf8ToCp932(std::string_view in, std::string& out) {
    Cp932Encoder e;
    out.clear();
    return e.Encode(in, out);
}

bool SanitizeUtf8(std::string_view in, std::string& out, bool keepBytes) {
    bool clean = true;
    out.reserve(out.size() + in.size());
    for (size_t i = 0; i < in.size();) {
        size_t n = Utf8SequenceLength(in, i);
        if (n == 0) {
            if (keepBytes) AppendEscapedByte(out, static_cast<unsigned char>(in[i]));
            else out += Replacement;
            clean = false;
            // Moves on by one byte only, so a valid character right after a broken one is kept: E3
            // 41 gives one mark and then "A".
            ++i;
        } else {
            out.append(in.data() + i, n);
            i += n;
        }
    }
    return clean;
}

// Meant for bytes from 0x80 up; a lower one would give a second byte that FindEscapedByte does not
// recognise. Byte 81 becomes U+F781, written EF 9E 81, and C1 becomes U+F7C1, written EF 9F 81.
void AppendEscapedByte(std::string& out, unsigned char byte) {
    // U+F780 + (byte - 0x80): EF 9E/9F and a continuation byte.
    const unsigned cp = EscapedByteBase + byte;
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
}

size_t FindEscapedByte(std::string_view text, size_t from) {
    for (size_t i = text.find('\xEF', from); i != std::string_view::npos; i = text.find('\xEF', i + 1)) {
        // Too few bytes are left for a whole escape here, and so for any later start as well.
        if (i + 2 >= text.size()) return std::string_view::npos;
        const unsigned char b1 = static_cast<unsigned char>(text[i + 1]), b2 = static_cast<unsigned char>(text[i + 2]);
        // 9E covers the bytes 80 to BF and 9F covers C0 to FF; other characters that start with EF
        // are passed over.
        if ((b1 == 0x9E || b1 == 0x9F) && (b2 & 0xC0) == 0x80) return i;
    }
    return std::string_view::npos;
}

// `at` must be a position FindEscapedByte returned; nothing is checked here. The lowest bit of the
// second byte gives back bit 6, so EF 9F 81 yields C1.
unsigned char EscapedByteAt(std::string_view text, size_t at) {
    const unsigned char b1 = static_cast<unsigned char>(text[at + 1]), b2 = static_cast<unsigned char>(text[at + 2]);
    return static_cast<unsigned char>(0x80 | ((b1 & 1) << 6) | (b2 & 0x3F));
}

// The result may no longer be valid UTF-8, so treat it as bytes.
std::string RestoreEscapedBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (size_t at = FindEscapedByte(text, 0); at != std::string_view::npos; at = FindEscapedByte(text, pos)) {
        out.append(text.substr(pos, at - pos));
        out.push_back(static_cast<char>(EscapedByteAt(text, at)));
        pos = at + 3;
    }
    out.append(text.substr(pos));
    return out;
}

// Counts the bytes that are not continuation bytes, which for valid UTF-8 is the number of code
// points: E3 81 82 41 counts 2.
size_t Utf8Length(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Cuts only where a character starts, so none is split: with n = 1, E3 81 82 41 gives E3 81 82. A
// text of n characters or fewer comes back whole. The result points into the caller's text and
// must not outlive it.
std::string_view Utf8Prefix(std::string_view text, size_t n) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80) {
            if (count == n) return text.substr(0, i);
            ++count;
        }
    }
    return text;
}

}  // namespace tavix
