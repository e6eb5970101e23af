/*
 * Converts between engine text and QString by cutting the input at escaped bytes. The runs between
 * them go through Qt's own UTF-8 conversion, and each escaped byte is translated separately to or
 * from one lone surrogate, which that conversion would not carry across.
 */
#include "definitions/enginetext.h"

#include "engine/encoding.h"

namespace tavix {

namespace {

// A lone low surrogate of an escape: not the second half of a pair.
bool IsEscapeAt(const QChar* s, qsizetype i) {
    const char16_t u = s[i].unicode();
    // Offsets 0x80 to 0xFF stand for the escaped byte itself; a unit at base + 0x41, for example,
    // is no escape and goes through the normal conversion.
    if (u < EscapedByteBase + 0x80 || u > EscapedByteBase + 0xFF) return false;
    return i == 0 || !s[i - 1].isHighSurrogate();
}

}  // namespace

QString ToQString(std::string_view text) {
    size_t at = FindEscapedByte(text, 0);
    if (at == std::string_view::npos) return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    size_t pos = 0;
    for (; at != std::string_view::npos; at = FindEscapedByte(text, pos)) {
        out += QString::fromUtf8(text.data() + pos, static_cast<qsizetype>(at - pos));
        out += QChar(static_cast<char16_t>(EscapedByteBase + EscapedByteAt(text, at)));
        pos = at + EscapedByteLength;
    }
    out += QString::fromUtf8(text.data() + pos, static_cast<qsizetype>(text.size() - pos));
    return out;
}

std::string ToEngineText(const QString& text) {
    const QChar* s = text.constData();
    const qsizetype n = text.size();
    qsizetype at = 0;
    while (at < n && !IsEscapeAt(s, at)) ++at;
    if (at == n) return text.toStdString();
    std::string out;
    // A UTF-16 unit outside an escape takes at most three UTF-8 bytes; a surrogate pair takes four
    // for its two units.
    out.reserve(static_cast<size_t>(n) * 3);
    qsizetype pos = 0;
    for (;;) {
        out += QStringView(s + pos, at - pos).toUtf8().toStdString();
        if (at == n) return out;
        AppendEscapedByte(out, static_cast<unsigned char>(s[at].unicode() - EscapedByteBase));
        pos = ++at;
        while (at < n && !IsEscapeAt(s, at)) ++at;
    }
}

}  // namespace tavix
