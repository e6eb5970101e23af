// CP932 (Shift-JIS as Windows writes it) at file boundaries, UTF-8 inside.
#pragma once

#include <string>
#include <string_view>

namespace tavix {

// Reusable iconv converters; each keeps one iconv handle.
class Cp932Decoder {
public:
    Cp932Decoder();
    ~Cp932Decoder();
    Cp932Decoder(const Cp932Decoder&) = delete;
    Cp932Decoder& operator=(const Cp932Decoder&) = delete;
    // Appends the UTF-8 form of in to out. Bytes that are not CP932 become
    // U+FFFD; the result is false when that happened.
    bool Decode(std::string_view in, std::string& out);

private:
    void* cd_;
};

class Cp932Encoder {
public:
    Cp932Encoder();
    ~Cp932Encoder();
    Cp932Encoder(const Cp932Encoder&) = delete;
    Cp932Encoder& operator=(const Cp932Encoder&) = delete;
    // Appends the CP932 form of the UTF-8 text in to out; false (out partly
    // written) when a character has no CP932 form or in is not UTF-8.
    bool Encode(std::string_view in, std::string& out);

private:
    void* cd_;
};

// One-shot helpers.
std::string Cp932ToUtf8(std::string_view in, bool* clean = nullptr);
// False when some character cannot be written in CP932.
bool Utf8ToCp932(std::string_view in, std::string& out);

// UTF-8 text with every invalid sequence replaced by U+FFFD; false when any was.
bool SanitizeUtf8(std::string_view in, std::string& out);
// Number of code points of UTF-8 text.
size_t Utf8Length(std::string_view text);
// Longest prefix of at most n code points.
std::string_view Utf8Prefix(std::string_view text, size_t n);

inline constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

}  // namespace tavix
