#include <gtest/gtest.h>

#include "definitions/enginetext.h"
#include "engine/encoding.h"
#include "qstring_printer.h"

using namespace tavix;

namespace {

std::string Escape(unsigned char byte) {
    std::string s;
    AppendEscapedByte(s, byte);
    return s;
}

}  // namespace

// Escaped bytes cross into Qt as lone surrogates and come back as the same
// escapes; everything else converts as UTF-8 does.
TEST(EngineText, EscapedBytesSurviveTheWayThroughQString) {
    const struct {
        std::string text;
        QString shown;
    } cases[] = {
        {"", QString()},
        {"数量 ｶﾞ 𠮷", QStringLiteral("数量 ｶﾞ 𠮷")},
        {Escape(0x80), QString(QChar(0xDC80))},
        {"a" + Escape(0xFF) + Escape(0x81) + "b", QStringLiteral("a") + QChar(0xDCFF) + QChar(0xDC81) + QStringLiteral("b")},
        {"𠮷" + Escape(0xE3), QStringLiteral("𠮷") + QChar(0xDCE3)},
        // The characters that once stood for bytes are ordinary ones.
        {"A\uF7E3\uF781\uF780B", QStringLiteral("A\uF7E3\uF781\uF780B")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString q = ToQString(c.text);
        EXPECT_EQ(q, c.shown);
        EXPECT_EQ(ToEngineText(q), c.text);
    }
    std::string all;
    for (int b = 0x80; b <= 0xFF; ++b) all += Escape(static_cast<unsigned char>(b)) + "x";
    EXPECT_EQ(ToEngineText(ToQString(all)), all);
    EXPECT_EQ(ToQString(all).size(), 256);
    // What Qt's own conversion would have made of it.
    EXPECT_NE(QString::fromUtf8(Escape(0x80)), QString(QChar(0xDC80)));

    // A pair whose low half lies in the escapes' range is a character (U+1F480).
    const QString pair = QString::fromUcs4(U"\U0001F480");
    ASSERT_EQ(pair.at(1).unicode(), 0xDC80);
    EXPECT_EQ(ToEngineText(pair), "\U0001F480");
    EXPECT_EQ(ToEngineText(QString(QChar(0xDC81)) + pair), Escape(0x81) + "\U0001F480");
    // Lone surrogates that are not escapes never reach the engine as such.
    for (char16_t u : {char16_t(0xD800), char16_t(0xDC00), char16_t(0xDD00)}) {
        const std::string text = ToEngineText(QStringLiteral("a") + QChar(u) + QStringLiteral("b") + QChar(0xDC90));
        EXPECT_TRUE(IsEngineText(text)) << text;
        EXPECT_EQ(text.substr(text.size() - EscapedByteLength), Escape(0x90));
    }
}
