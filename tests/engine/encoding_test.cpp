#include <gtest/gtest.h>

#include "engine/encoding.h"

using namespace tavix;

// Half-width katakana grow threefold into UTF-8, past any first guess of the
// output size; bad bytes anywhere are replaced one by one.
TEST(Encoding, RoundTripsAndGrowsPastTheEstimate) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "ｶﾞﾗｽ①㎡～";
    std::string cp;
    ASSERT_TRUE(Utf8ToCp932(text, cp));
    bool clean = false;
    EXPECT_EQ(Cp932ToUtf8(cp, &clean), text);
    EXPECT_TRUE(clean);

    std::string damaged = cp.substr(0, 3000) + "\x81" + "\xFF" + cp.substr(3000, 3000) + "\x82";
    std::string out = Cp932ToUtf8(damaged, &clean);
    EXPECT_FALSE(clean);
    EXPECT_NE(out.find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 3), "\xEF\xBF\xBD");  // a lead byte cut off at the end

    std::string none;
    EXPECT_FALSE(Utf8ToCp932("abc𠮷", none));  // no CP932 form
    EXPECT_FALSE(Utf8ToCp932("abc\xFF", none));  // not UTF-8 at all
}

TEST(Encoding, Utf8Helpers) {
    std::string out;
    EXPECT_FALSE(SanitizeUtf8("a\xC3\x28z\xE3\x81", out));
    EXPECT_EQ(out, "a\xEF\xBF\xBD(z\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(Utf8Length("数量x"), 3u);
    EXPECT_EQ(Utf8Prefix("数量x", 1), "数");
    EXPECT_EQ(Utf8Prefix("ab", 5), "ab");
}

// Every byte 0x80-0xFF that does not decode comes back as itself, in CP932
// and in UTF-8 text; no CP932 character decodes into the escapes' range, so
// nothing typed or read is ever mistaken for one, and the private-use
// characters that once were the escapes are ordinary text.
TEST(Encoding, UndecodableBytesRoundTripThroughEscapes) {
    for (int b = 0x80; b <= 0xFF; ++b) {
        SCOPED_TRACE(b);
        const std::string bytes = std::string("a") + static_cast<char>(b) + "\t" + static_cast<char>(b);
        Cp932Decoder d;
        std::string text;
        d.Decode(bytes, text, true);
        EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos);
        std::string back;
        Cp932Encoder e;
        ASSERT_TRUE(e.Encode(text, back));
        EXPECT_EQ(back, bytes);
        std::string utf8;
        EXPECT_FALSE(SanitizeUtf8(bytes, utf8, true));
        EXPECT_EQ(RestoreEscapedBytes(utf8), bytes);
    }
    Cp932Decoder d;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            std::string text;
            if (!d.Decode(std::string{static_cast<char>(lead), static_cast<char>(trail)}, text, true)) continue;
            ASSERT_EQ(FindEscapedByte(text, 0), std::string::npos) << lead << " " << trail;
        }
    }
    std::string one;
    AppendEscapedByte(one, 0xC0);
    EXPECT_EQ(one, "\xED\xB3\x80");  // U+DCC0
    EXPECT_TRUE(IsEngineText("a" + one + "b"));
    EXPECT_FALSE(IsEngineText("a\xED\xB0\x80"));  // U+DC00: a surrogate, not an escape
    EXPECT_FALSE(IsEngineText("a\xED\xB2"));
    for (unsigned cp = 0xF780; cp <= 0xF7FF; ++cp) {
        const std::string ch{'\xEF', static_cast<char>(0x80 | (cp >> 6 & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
        std::string kept;
        EXPECT_TRUE(SanitizeUtf8(ch, kept, true));
        EXPECT_EQ(kept, ch);
        EXPECT_EQ(FindEscapedByte(ch, 0), std::string::npos);
        EXPECT_EQ(RestoreEscapedBytes(ch), ch);
        std::string cp932;
        EXPECT_FALSE(Cp932Encoder().Encode(ch, cp932));  // not CP932: such a document is saved in UTF-8
    }
    EXPECT_EQ(EscapedByteAt(one, 0), 0xC0);
    // Without keeping, the replacement character as before.
    std::string replaced;
    EXPECT_FALSE(d.Decode("\xFF", replaced));
    EXPECT_EQ(replaced, "\xEF\xBF\xBD");
}
