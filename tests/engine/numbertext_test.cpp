/*
 * Tables of decimal text and numbers run through the conversion, rounding and display functions,
 * and the failing entry's input is streamed into the message. The functions differ in how they
 * treat input they cannot use: a conversion yields 0, while rounding and display mostly hand the
 * text back unchanged. The tables pin that choice for each one, so a change to one parser's rules
 * must be checked against the others.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/numbertext.h"

using namespace tavix;

// A lone point passes although it holds no digit, while a lone sign or empty text fails. Grouping
// commas, blanks, exponents and full-width digits are rejected as well, so text has to be cleaned
// before it gets here.
TEST(IsNumeric, AcceptsSignDigitsAndOnePoint) {
    struct Case {
        const char* text;
        bool numeric;
    } cases[] = {
        {"12", true},    {"-0.5", true}, {"+3", true},     {".5", true},  {"5.", true},
        {".", true},     {"", false},    {"-", false},     {"+", false},  {"1,000", false},
        {" 1", false},   {"1 ", false},  {"1e5", false},   {"1.2.3", false}, {"--1", false},
        {"1-", false},   {"１２", false}, {"0", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsNumeric(c.text), c.numeric) << c.text;
    // The length limit lies between these two lines: 255 digits are still numeric, 256 are not,
    // whatever they contain.
    EXPECT_TRUE(IsNumeric(std::string(255, '9')));
    EXPECT_FALSE(IsNumeric(std::string(256, '9')));
}

// Text is converted whole or not at all: "12a" gives 0, not the leading 12. A plus sign also gives
// 0 here, although IsNumeric accepts "+3".
TEST(ToNumber, ConvertsOnlyWellFormedDecimals) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"12", 12},  {"12a", 0}, {"", 0},    {"+5", 0},   {"1,234", 0}, {"-", 0},    {"-2.5", -2.5},
        {".5", 0.5}, {"5.", 5},  {".", 0},   {"1.2.3", 0}, {"1-2", 0},  {"007", 7}, {"1e5", 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ToNumber(c.text), c.value) << c.text;
}

// Rounding to fifteen digits comes before the choice of notation: 999999999999999.9 rounds up to
// sixteen digits and so prints as "1E15". Small values stay in plain form down to 0.00001;
// 0.000001 switches to "1E-6". Minus zero loses its sign.
TEST(NumberToText, FifteenSignificantDigits) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.5, "2.5"},
        {1e20, "1E20"},
        {0.000001, "1E-6"},
        {0.00001, "0.00001"},
        {0, "0"},
        {-0.0, "0"},
        {-12.75, "-12.75"},
        {100, "100"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {999999999999999.9, "1E15"},
        {-1.5e-7, "-1.5E-7"},
        {3.14159265358979, "3.14159265358979"},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberToText(c.value), c.text) << c.value;
}

TEST(RoundText, ModesAndPositions) {
    struct Case {
        const char* value;
        // Places after the point; a negative count works to the left of it. "1250" at -2 is 12.5
        // hundreds, a tie that goes to the even 12 and gives "1200".
        const char* digits;
        // "1" rounds half to even, "2" cuts toward zero and "3" goes away from zero. An unknown
        // mode such as "9" leaves the value as it is.
        const char* mode;
        // A zero reached at a nonzero position reads "0.0": "40" at -2 is 0.4 hundreds, cut to 0.
        // An empty value or empty digits give empty text, but non-numeric ones return the value.
        const char* result;
    } cases[] = {
        // round half to even
        {"2.5", "0", "1", "2"},
        {"3.5", "0", "1", "4"},
        {"-2.5", "0", "1", "-2"},
        {"1234", "-2", "1", "1200"},
        {"1250", "-2", "1", "1200"},
        {"1.26", "1", "1", "1.3"},
        // up, away from zero
        {"1.001", "2", "3", "1.01"},
        {"-1.001", "2", "3", "-1.01"},
        {"2", "0", "3", "2"},
        {"0", "2", "3", "0.0"},
        {"1201", "-2", "3", "1300"},
        // down, toward zero
        {"-1.99", "0", "2", "-1"},
        {"40", "-2", "2", "0.0"},
        {"1299", "-2", "2", "1200"},
        {"1.999", "2", "2", "1.99"},
        // scaled products that binary floating point lands beside the integer
        {"1.1", "2", "3", "1.1"},
        {"0.29", "2", "2", "0.29"},
        {"4.35", "1", "2", "4.3"},
        // empty and non-numeric
        {"", "0", "1", ""},
        {"5", "", "1", ""},
        {"abc", "0", "1", "abc"},
        {"5", "x", "1", "5"},
        {"2.5", "0", "9", "2.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundText(c.value, c.digits, c.mode), c.result) << c.value << " " << c.digits << " " << c.mode;
}

TEST(RoundText, BeyondIntegerRangeKeepsTheValue) {
    EXPECT_EQ(RoundText("1E300", "0", "1"), "1E300");  // not numeric text: unchanged
    // Twenty-five nines do count as numeric, so they are rewritten with fifteen significant
    // digits, which carries them up to 1E25.
    EXPECT_EQ(RoundText(std::string(25, '9'), "2", "1"), "1E25");
}

// A picture ending in a point only groups the integer part and keeps the typed decimals. The
// others round to their places, ties away from zero, working on the typed digits: that is why
// "2.675" becomes "2.68" and a twenty-digit integer keeps all its digits, which a double could not
// hold.
TEST(FormatValue, Pictures) {
    struct Case {
        const char* format;
        const char* value;
        const char* shown;
    } cases[] = {
        {"#,##0.", "1234", "1,234"},
        {"#,##0.", "12.3400", "12.3400"},
        {"#,##0.", "1234.50", "1,234.50"},
        {"#,##0.", "-0.5", "-0.5"},
        {"#,##0.", "-0.00", "0.00"},     // minus zero is not below zero; the decimals stay as typed
        {"#,##0.", "-.0", "0.0"},
        {"#,##0.", "-1234567.125", "-1,234,567.125"},
        {"#,##0.", "abc", "abc"},
        {"#,##0.", "+5", "5"},
        {"#,##0.0", "abc", "abc"},
        {"#,##0.00", "1234.5", "1,234.50"},
        {"#,##0", "1234.5", "1,235"},
        {"#,##0", "-1234.5", "-1,235"},
        {"#,##0.00", "0.125", "0.13"},   // an exact tie goes away from zero
        {"#,##0.00", "-0.125", "-0.13"},
        {"#,##0.00", "2.675", "2.68"},   // as typed, not as binary stores it
        {"#,##0", "999.5", "1,000"},
        {"#,##0.00", "-0.001", "0.00"},  // no sign on a shown zero
        {"#,##0", "+12", "12"},
        {"#,##0", ".", "0"},
        {"#,##0.000000", "1.5", "1.500000"},
        {"0.##", "1.5", "1.5"},
        {"0.##", "2", "2"},
        {"#,##0", "12345678901234567890", "12,345,678,901,234,567,890"},
        {"", "1234", "1234"},
        {"#,##0", "", ""},
        {"#,##0", "1,234", "1,234"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatValue(c.format, c.value), c.shown) << c.format << " " << c.value;
}

// Fractions are cut toward zero, so "-1.9" gives -1. A value one past the int maximum gives 0
// instead of being clamped, and a plus sign is accepted here, unlike in ToNumber.
TEST(TextToInt, IntegerFields) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"12", 12}, {"-7", -7}, {"+3", 3},         {"", 0},          {"x", 0},
        {"1.5", 1}, {"-1.9", -1}, {"2147483647", 2147483647}, {"2147483648", 0}, {".", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TextToInt(c.text), c.value) << c.text;
}
