#include "encoding.h"

#include <cerrno>
#include <iconv.h>

namespace tavix {

namespace {

constexpr std::string_view Replacement = "\xEF\xBF\xBD";

iconv_t Handle(void* p) { return static_cast<iconv_t>(p); }

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) return 1;
    size_t n;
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

}  // namespace

Cp932Decoder::Cp932Decoder() : cd_(iconv_open("UTF-8", "CP932")) {}
Cp932Decoder::~Cp932Decoder() {
    if (cd_ != reinterpret_cast<void*>(-1)) iconv_close(Handle(cd_));
}

bool Cp932Decoder::Decode(std::string_view in, std::string& out) {
    // Plain ASCII is the same in both; most of a document is.
    size_t i = 0;
    while (i < in.size() && static_cast<unsigned char>(in[i]) < 0x80) ++i;
    out.append(in.data(), i);
    if (i == in.size()) return true;
    if (cd_ == reinterpret_cast<void*>(-1)) {
        // No converter: keep ASCII, replace the rest, report it.
        for (; i < in.size(); ++i) {
            if (static_cast<unsigned char>(in[i]) < 0x80) out.push_back(in[i]);
            else out += Replacement;
        }
        return false;
    }
    iconv(Handle(cd_), nullptr, nullptr, nullptr, nullptr);
    bool clean = true;
    char* src = const_cast<char*>(in.data() + i);
    size_t srcLeft = in.size() - i;
    const size_t base = out.size();
    out.resize(base + srcLeft * 2 + 16);
    char* dst = out.data() + base;
    size_t dstLeft = out.size() - base;
    while (srcLeft > 0) {
        size_t r = iconv(Handle(cd_), &src, &srcLeft, &dst, &dstLeft);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            size_t used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
            continue;
        }
        // EILSEQ or EINVAL (a lead byte at the end): replace one byte, go on.
        clean = false;
        if (dstLeft < Replacement.size()) {
            size_t used = dst - out.data();
            out.resize(out.size() * 2 + Replacement.size());
            dst = out.data() + used;
            dstLeft = out.size() - used;
        }
        for (char c : Replacement) *dst++ = c;
        dstLeft -= Replacement.size();
        ++src;
        --srcLeft;
        iconv(Handle(cd_), nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(dst - out.data());
    return clean;
}

Cp932Encoder::Cp932Encoder() : cd_(iconv_open("CP932", "UTF-8")) {}
Cp932Encoder::~Cp932Encoder() {
    if (cd_ != reinterpret_cast<void*>(-1)) iconv_close(Handle(cd_));
}

bool Cp932Encoder::Encode(std::string_view in, std::string& out) {
    size_t i = 0;
    while (i < in.size() && static_cast<unsigned char>(in[i]) < 0x80) ++i;
    out.append(in.data(), i);
    if (i == in.size()) return true;
    if (cd_ == reinterpret_cast<void*>(-1)) return false;
    iconv(Handle(cd_), nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data() + i);
    size_t srcLeft = in.size() - i;
    const size_t base = out.size();
    out.resize(base + srcLeft + 16);
    char* dst = out.data() + base;
    size_t dstLeft = out.size() - base;
    while (srcLeft > 0) {
        size_t r = iconv(Handle(cd_), &src, &srcLeft, &dst, &dstLeft);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            size_t used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
            continue;
        }
        out.resize(dst - out.data());
        return false;
    }
    // Flush any shift state (CP932 has none, but iconv may hold a byte).
    size_t used = dst - out.data();
    out.resize(used);
    return true;
}

std::string Cp932ToUtf8(std::string_view in, bool* clean) {
    Cp932Decoder d;
    std::string out;
    bool ok = d.Decode(in, out);
    if (clean) *clean = ok;
    return out;
}

bool Utf8ToCp932(std::string_view in, std::string& out) {
    Cp932Encoder e;
    out.clear();
    return e.Encode(in, out);
}

bool SanitizeUtf8(std::string_view in, std::string& out) {
    bool clean = true;
    out.reserve(out.size() + in.size());
    for (size_t i = 0; i < in.size();) {
        size_t n = Utf8SequenceLength(in, i);
        if (n == 0) {
            out += Replacement;
            clean = false;
            ++i;
        } else {
            out.append(in.data() + i, n);
            i += n;
        }
    }
    return clean;
}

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
            if (count == n) return text.substr(0, i);
            ++count;
        }
    }
    return text;
}

}  // namespace tavix
