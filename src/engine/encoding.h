// CP932 (Shift-JIS as Windows writes it) at file boundaries, UTF-8 inside.
#pragma once

#include <string>
#include <string_view>

namespace tavix {

// CP932 through tables generated from iconv: every code iconv maps reads and
// writes as iconv would (but for the tag characters U+E0000-U+E007F, which
// iconv drops and these refuse); the rest is handled as said below.
class Cp932Decoder {
public:
    // Appends the UTF-8 form of in to out. Bytes that are not CP932 become
    // U+FFFD, or with keepBytes escaped bytes (below); the result is false
    // when that happened.
    bool Decode(std::string_view in, std::string& out, bool keepBytes = false);
};

class Cp932Encoder {
public:
    // Appends the CP932 form of the UTF-8 text in to out, escaped bytes as
    // the bytes they stand for; false (out partly written) when a character
    // has no CP932 form or in is not UTF-8.
    bool Encode(std::string_view in, std::string& out);
};

// One-shot helpers.
std::string Cp932ToUtf8(std::string_view in, bool* clean = nullptr);
// False when some character cannot be written in CP932.
bool Utf8ToCp932(std::string_view in, std::string& out);

// UTF-8 text with every invalid sequence replaced by U+FFFD (with keepBytes:
// each of its bytes escaped); false when any was.
bool SanitizeUtf8(std::string_view in, std::string& out, bool keepBytes = false);

// A byte that does not decode is kept as a lone low surrogate,
// U+DC80 + (byte - 0x80) (all such bytes are 0x80 or above), in UTF-8 form
// (ED B2 80 - ED B3 BF), so that writing the text back gives the same byte.
// No valid UTF-8 and no CP932 text holds a surrogate, so no character read,
// typed or pasted is ever taken for one. Engine text is UTF-8 with these.
inline constexpr unsigned EscapedByteBase = 0xDC00;
inline constexpr size_t EscapedByteLength = 3;  // bytes of one escape in UTF-8 text
void AppendEscapedByte(std::string& out, unsigned char byte);
bool IsEscapedByteAt(std::string_view text, size_t at);
// True when text is UTF-8 apart from escaped bytes.
bool IsEngineText(std::string_view text);
// Offset of the first escaped byte at or after from in UTF-8 text, or npos.
size_t FindEscapedByte(std::string_view text, size_t from);
unsigned char EscapedByteAt(std::string_view text, size_t at);
// The text with every escaped byte turned back into that byte.
std::string RestoreEscapedBytes(std::string_view text);
// The text with every escaped byte as U+FFFD: valid UTF-8, for output that
// has to be (a text dump, a UTF-8 page).
std::string ReplaceEscapedBytes(std::string_view text);
// Number of code points of UTF-8 text.
size_t Utf8Length(std::string_view text);
// Longest prefix of at most n code points.
std::string_view Utf8Prefix(std::string_view text, size_t n);

inline constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

}  // namespace tavix
