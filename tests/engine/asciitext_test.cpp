/*
 * Checks that case folding and the letter and digit tests act on ASCII alone and leave the bytes
 * of UTF-8 text as they are.
 */
#include <gtest/gtest.h>

#include "engine/asciitext.h"

using namespace tavix;

TEST(AsciiText, OnlyAsciiLettersFoldAndOnlyTheyCount) {
    EXPECT_TRUE(EqualsIgnoringAsciiCase("Begin", "bEGIN"));
    EXPECT_TRUE(EqualsIgnoringAsciiCase("", ""));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("and", "an"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("[", "{"));  // 0x5B is not 0x7B
    // Full-width letters and other UTF-8 bytes stay as they are.
    EXPECT_FALSE(EqualsIgnoringAsciiCase("ＡＢ", "ａｂ"));
    EXPECT_TRUE(EqualsIgnoringAsciiCase("品名A", "品名a"));
    EXPECT_EQ(AsciiLowered("SHEET1 ＡÄ"), "sheet1 ＡÄ");
    EXPECT_EQ(AsciiUppered("round@z"), "ROUND@Z");

    // Runs through all 256 byte values; from 0x80 up the char is negative where char is signed,
    // and must still be neither digit nor letter.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        EXPECT_EQ(IsAsciiDigit(c), b >= '0' && b <= '9') << b;
        EXPECT_EQ(IsAsciiLetter(c), (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) << b;
        if (b >= 0x80) {
            EXPECT_EQ(AsciiLower(c), c) << b;
        }
    }
}
