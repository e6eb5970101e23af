// The machine turns every result into text; the quick paths of NumberToText,
// ToNumber and RoundText must equal the general conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/numbertext.h"

using namespace tavix;

namespace {

// The 15-significant-digit form written out from printf's rounding.
std::string Reference(double x) {
    if (x == 0) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", x);
    std::string s = buf;
    bool neg = s[0] == '-';
    if (neg) s.erase(0, 1);
    size_t e = s.find('e');
    int exponent = std::atoi(s.c_str() + e + 1);
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.') digits += s[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = neg ? "-" : "";
    if (exponent >= 15 || exponent < -5) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        return out + "E" + std::to_string(exponent);
    }
    if (exponent < 0) return out + "0." + std::string(-exponent - 1, '0') + digits;
    size_t intDigits = exponent + 1;
    if (digits.size() <= intDigits) return out + digits + std::string(intDigits - digits.size(), '0');
    return out + digits.substr(0, intDigits) + "." + digits.substr(intDigits);
}

TEST(NumberToTextQuickPaths, EqualTheFifteenDigitRounding) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::vector<double> xs = {1,     -1,    0.1 + 0.2, 1.0 / 3, 2.5,  1e15, 1e15 - 1, -1e15 + 1, 999999999999999.9,
                              1e20,  1e-5,  9.99999e-6, 1e-6,  123456789012345678.0, 0.30000000000000004,
                              1.1 * 100, 185175.0, 123.45 * 1499, 4.35 * 100, 1e308, 5e-324};
    for (int i = 0; i < 200000; ++i) {
        xs.push_back(unit(rng) * std::pow(10.0, static_cast<int>(rng() % 40) - 20));
        xs.push_back(std::round(unit(rng) * 1e6) / 100);                   // money with cents
        xs.push_back(static_cast<double>(rng() % 100000) * (rng() % 1000) / 100);  // quantity × price
        xs.push_back(std::trunc(unit(rng) * 1e16));
    }
    // Around every power of ten of the plain range, and 15-digit values with a
    // half in the 16th digit, where the rounding is closest to a tie.
    for (int k = -6; k <= 16; ++k) {
        double p = std::pow(10.0, k);
        for (int step = 0; step < 40; ++step) {
            xs.push_back(p);
            xs.push_back(-p);
            p = std::nextafter(p, 0.0);
        }
        p = std::pow(10.0, k);
        for (int step = 0; step < 40; ++step) xs.push_back(p = std::nextafter(p, 1e300));
    }
    for (int i = 0; i < 100000; ++i) {
        const int e = static_cast<int>(rng() % 21) - 6;
        const double n = static_cast<double>(100000000000000ull + rng() % 900000000000000ull);
        const double t = (n + 0.5) * std::pow(10.0, e - 14);
        xs.push_back(t);
        xs.push_back(std::nextafter(t, 0.0));
        xs.push_back(std::nextafter(t, 1e300));
    }
    for (double x : xs) ASSERT_EQ(NumberToText(x), Reference(x)) << x;
}

TEST(NumberToTextQuickPaths, RoundingSeesTheFifteenDigitValue) {
    // Products a hair off a whole or half value must round as the value they stand for.
    EXPECT_EQ(RoundText(NumberToText(1.1 * 100), "0", "3"), "110");
    EXPECT_EQ(RoundText("4.35", "1", "1"), "4.4");  // 4.35 × 10 = 43.49999... in binary
    EXPECT_EQ(RoundText("1.005", "2", "3"), "1.01");
    EXPECT_EQ(RoundText("2.675", "2", "1"), "2.68");
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        // n + 0.5 written with d decimals: mode 1 must go to the even neighbour at every scale.
        const int d = static_cast<int>(rng() % 4);
        const long long n = static_cast<long long>(rng() % 1000000);
        std::string v = std::to_string(n) + "5";
        v.insert(v.size() - 1 - d, ".");
        if (v[0] == '.') v = "0" + v;
        const double s = std::pow(10.0, d);
        const long long even = (n % 2 == 0) ? n : n + 1;
        ASSERT_EQ(RoundText(v, std::to_string(d), "1"), NumberToText(even / s)) << v << " at " << d;
    }
}

// Cell texts as the machine meets them: typed quantities, prices and amounts,
// and the odd forms that must still take the general path.
std::vector<std::string> GeneratedDecimals() {
    std::vector<std::string> v = {"0", "-0", "0.0", "-0.0", "00012", "007.50", "5.", ".5", "-.5", "-", ".", "",
                                  "1-2", "--1", "+1", "1.2.3", "999999999999999", "9999999999999999",
                                  "-999999999999999", "0.000000000000001", "123456789012345.6", "9007199254740993",
                                  "1.7976931348623157", "12345678901234567890", "1e5", "0x10", " 1", "1 "};
    std::mt19937_64 rng(11);
    for (int i = 0; i < 300000; ++i) {
        const int intDigits = static_cast<int>(rng() % 17);
        const int fracDigits = static_cast<int>(rng() % 18) - 1;  // -1: no point
        std::string t = rng() % 4 == 0 ? "-" : "";
        for (int k = 0; k < intDigits; ++k) t.push_back(static_cast<char>('0' + rng() % 10));
        if (fracDigits >= 0) {
            t.push_back('.');
            for (int k = 0; k < fracDigits; ++k) t.push_back(static_cast<char>('0' + rng() % 10));
        }
        v.push_back(t);
    }
    return v;
}

TEST(ToNumberQuickPath, EqualsTheGeneralConversion) {
    for (const std::string& t : GeneratedDecimals()) {
        const double q = ToNumber(t), g = ToNumberGeneral(t);
        // Bit for bit, so that -0 stays -0.
        ASSERT_EQ(std::memcmp(&q, &g, sizeof q), 0) << t << ": " << q << " vs " << g;
    }
    EXPECT_EQ(ToNumber("12.5"), 12.5);
    EXPECT_EQ(ToNumber("0.1"), 0.1);
    EXPECT_EQ(ToNumber("1-2"), 0);
}

TEST(RoundTextQuickPath, EqualsTheGeneralRounding) {
    const std::vector<std::string> values = GeneratedDecimals();
    const char* digits[] = {"0", "1", "2", "-1", "0.0"};
    const char* modes[] = {"1", "2", "3"};
    size_t i = 0;
    for (const std::string& v : values) {
        const char* d = digits[i % std::size(digits)];
        const char* m = modes[(i / std::size(digits)) % std::size(modes)];
        ++i;
        ASSERT_EQ(RoundText(v, d, m), RoundTextGeneral(v, d, m)) << v << " " << d << " " << m;
        // Units are the quick path; every value goes through it in every mode.
        for (const char* mode : modes) ASSERT_EQ(RoundText(v, "0", mode), RoundTextGeneral(v, "0", mode)) << v;
    }
    EXPECT_EQ(RoundText("2.5", "0", "1"), "2");
    EXPECT_EQ(RoundText("-2.5", "0", "3"), "-3");
    EXPECT_EQ(RoundText("0", "0", "3"), "0.0");
}

}  // namespace
