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
