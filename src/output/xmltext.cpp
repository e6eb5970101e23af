/*
 * Checks and repairs UTF-8 text bound for an XML document, escapes it, and parses finished bytes
 * to confirm that they are well-formed. Decode and Allowed together settle whether a byte sequence
 * may pass: IsXmlSafe stops at the first that may not, while MakeXmlSafe replaces each one. Both
 * append functions go through AppendEscaped, which repairs before it escapes. CheckWellFormed
 * stands apart and relies on Qt's stream reader.
 */
#include "output/xmltext.h"

#include <QByteArray>
#include <QXmlStreamReader>

namespace tavix {

namespace {

constexpr char Replacement[] = "\xEF\xBF\xBD";

bool Continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The code point at text[i] and its length; length 0 for a byte that starts
// no sequence. Surrogates decode (ED A0..BF xx) so that the caller can refuse them.
size_t Decode(std::string_view text, size_t i, unsigned& cp) {
    const size_t n = text.size();
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    size_t len;
    unsigned min;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII; a stray
    // continuation byte also ends in the last branch.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        cp = b & 0x1F;
        min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        cp = b & 0x0F;
        min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        cp = b & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > n) return 0;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[i + k]);
        if (!Continuation(c)) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Refuses overlong forms: E0 80 AF decodes to 0x2F, below the three-byte minimum 0x800. F4 90
    // 80 80 gives 0x110000, past the last code point.
    if (cp < min || cp > 0x10FFFF) return 0;
    return len;
}

bool Allowed(unsigned cp) {
    if (cp < 0x20) return cp == 0x9 || cp == 0xA || cp == 0xD;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    if (cp >= 0xFDD0 && cp <= 0xFDEF) return false;
    // The mask drops the lowest bit, so this catches the last two code points of each plane, such
    // as 0x1FFFE and 0x1FFFF.
    if ((cp & 0xFFFE) == 0xFFFE) return false;
    return true;
}

}  // namespace

bool IsXmlSafe(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b >= 0x20 && b < 0x80) {
            ++i;
            continue;
        }
        unsigned cp = 0;
        const size_t len = Decode(text, i, cp);
        if (len == 0 || !Allowed(cp)) return false;
        i += len;
    }
    return true;
}

size_t MakeXmlSafe(std::string& text) {
    if (IsXmlSafe(text)) return 0;
    std::string out;
    out.reserve(text.size() + 8);
    size_t replaced = 0;
    for (size_t i = 0; i < text.size();) {
        unsigned cp = 0;
        const size_t len = Decode(text, i, cp);
        if (len == 0 || !Allowed(cp)) {
            out += Replacement;
            ++replaced;
            // After an undecodable byte only that byte is skipped, so E3 81 41 becomes two
            // replacements and "A". A refused code point is skipped whole: ED A0 80 counts once.
            i += len == 0 ? 1 : len;
            continue;
        }
        out.append(text, i, len);
        i += len;
    }
    text = std::move(out);
    return replaced;
}

namespace {

void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    // Declared outside the branch because text may view it until the loop ends.
    std::string safe;
    if (!IsXmlSafe(text)) {
        safe.assign(text);
        MakeXmlSafe(safe);
        text = safe;
    }
    for (char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        // A parser turns a raw CR into LF, and raw blanks in a value into spaces.
        case '\r': out += "&#13;"; break;
        case '"': out += attribute ? "&quot;" : "\""; break;
        case '\n': out += attribute ? "&#10;" : "\n"; break;
        case '\t': out += attribute ? "&#9;" : "\t"; break;
        default: out += ch;
        }
    }
}

}  // namespace

void AppendXmlText(std::string& out, std::string_view text) { AppendEscaped(out, text, false); }
void AppendXmlAttribute(std::string& out, std::string_view text) { AppendEscaped(out, text, true); }

bool CheckWellFormed(std::string_view bytes, std::string* error) {
    // fromRawData does not copy, so bytes must stay alive and unchanged while the reader runs.
    QXmlStreamReader reader(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    bool root = false;
    // A parse error also makes atEnd true, so malformed input leaves the loop and is reported
    // below.
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType t = reader.readNext();
        if (t == QXmlStreamReader::DTD) {
            if (error) *error = "DOCTYPE があります (行 " + std::to_string(reader.lineNumber()) + ")";
            return false;
        }
        if (t == QXmlStreamReader::StartElement) root = true;
    }
    if (reader.hasError()) {
        if (error)
            *error = reader.errorString().toStdString() + " (行 " + std::to_string(reader.lineNumber()) + ", 桁 " +
                     std::to_string(reader.columnNumber()) + ")";
        return false;
    }
    if (!root) {
        if (error) *error = "要素がありません";
        return false;
    }
    return true;
}

}  // namespace tavix
