#include "engine/numbertext.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "engine/asciitext.h"

namespace tavix {

namespace {

// Parses a plain decimal (digits with at most one "." and an optional leading
// sign) without regard to the C locale.
bool ParseDecimal(std::string_view text, double& out) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const char* b = text.data();
    const char* e = b + text.size();
    auto [p, ec] = std::from_chars(b, e, out, std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range) {
        // Overlong digit strings still have a value; strtod handles them.
        std::string copy(text);
        out = std::strtod(copy.c_str(), nullptr);
        return true;
    }
    return ec == std::errc() && p == e;
}

// Plain decimals of at most 15 digits, digits on both sides of any ".":
// the digits form an integer below 2^53 and 10^k (k <= 15) is exact, so one
// correctly rounded division gives exactly what from_chars gives. Anything
// else returns false and takes the general path.
bool QuickDecimal(std::string_view text, double& out) {
    static constexpr double Pow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = text.data();
    const char* const e = p + text.size();
    const bool negative = p < e && *p == '-';
    if (negative) ++p;
    if (e - p > 16 || p == e || !IsAsciiDigit(*p) || !IsAsciiDigit(e[-1])) return false;
    uint64_t m = 0;
    const char* point = nullptr;
    for (; p < e; ++p) {
        const unsigned d = static_cast<unsigned char>(*p) - unsigned('0');
        if (d < 10) {
            m = m * 10 + d;
        } else {
            if (*p != '.' || point) return false;
            point = p;
        }
    }
    // At most 15 digits: 16 characters hold 15 only with the point.
    if (!point && e - text.data() - negative > 15) return false;
    double v = static_cast<double>(m);
    if (point) v /= Pow10[e - point - 1];
    out = negative ? -v : v;
    return true;
}

// Significant digits of the shortest form of x that reads back as x, written
// to buf in scientific notation (buf holds 40 characters). When there are at
// most 15 they are also x rounded to 15 significant digits: x lies within half
// a unit in the last binary place of that form, far nearer than half a unit in
// the 15th decimal place. Returns more than 15 when that does not hold.
size_t ShortestDigits(double x, char* buf, char** end = nullptr) {
    // Subnormal numbers have too few binary places for that.
    if (std::fabs(x) < std::numeric_limits<double>::min()) return 99;
    auto r = std::to_chars(buf, buf + 40, x, std::chars_format::scientific);
    if (end) *end = r.ptr;
    size_t n = 0;
    for (const char* p = buf; p < r.ptr && *p != 'e'; ++p) n += IsAsciiDigit(*p);
    return n;
}

// The value rounded to 15 significant digits, which is how many a cell text
// carries. Products such as 1.1 * 100 land a hair off the integer they stand
// for; rounding and truncating must see the integer.
double Snap15(double x) {
    if (!std::isfinite(x) || x == 0) return x;
    // A whole number below 10^15 is its own 15-digit value.
    if (std::fabs(x) < 1e15 && x == std::trunc(x)) return x;
    char buf[40];
    // A shortest form of at most 15 digits is already the 15-digit value.
    if (ShortestDigits(x, buf) <= 15) return x;
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    double y = x;
    std::from_chars(buf, r.ptr, y);
    return y;
}

std::string GroupDigits(std::string_view digits) {
    std::string out;
    const size_t n = digits.size();
    out.reserve(n + n / 3);
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

// A numeric text split into sign, integer digits and fraction digits, with
// leading zeros of the integer part removed ("" means zero).
struct DecimalParts {
    bool negative = false;
    std::string integer;
    std::string fraction;
};

DecimalParts SplitDecimal(std::string_view text) {
    DecimalParts d;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        d.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    size_t dot = text.find('.');
    std::string_view ip = text.substr(0, dot);
    if (dot != std::string_view::npos) d.fraction = std::string(text.substr(dot + 1));
    size_t nz = ip.find_first_not_of('0');
    d.integer = nz == std::string_view::npos ? std::string() : std::string(ip.substr(nz));
    return d;
}

// Adds one unit in the last place of a digit string; returns the carry.
bool IncrementDigits(std::string& digits) {
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            return false;
        }
    }
    return true;
}

struct Picture {
    std::string prefix, suffix;
    bool grouping = false;
    int minIntegerDigits = 0;
    int requiredDecimals = 0;  // "0" after the point
    int optionalDecimals = 0;  // "#" after the point
    bool hasPoint = false;
};

Picture ParsePicture(std::string_view f) {
    Picture p;
    size_t first = f.find_first_of("0#,.");
    size_t last = f.find_last_of("0#,.");
    if (first == std::string_view::npos) {
        p.prefix = std::string(f);
        return p;
    }
    p.prefix = std::string(f.substr(0, first));
    p.suffix = std::string(f.substr(last + 1));
    std::string_view body = f.substr(first, last - first + 1);
    bool afterPoint = false;
    for (char c : body) {
        if (c == '.') {
            if (afterPoint) continue;
            afterPoint = true;
            p.hasPoint = true;
        } else if (c == ',') {
            if (!afterPoint) p.grouping = true;
        } else if (c == '0') {
            if (afterPoint) {
                p.requiredDecimals += 1 + p.optionalDecimals;
                p.optionalDecimals = 0;
            } else {
                ++p.minIntegerDigits;
            }
        } else if (c == '#') {
            if (afterPoint) ++p.optionalDecimals;
        }
    }
    return p;
}

// Formats a plain decimal text with a picture, rounding on the decimal digits
// themselves so that what the cell shows is what was typed, and an exact tie
// goes away from zero as in a spreadsheet.
std::string ApplyPicture(const Picture& p, std::string_view value) {
    DecimalParts d = SplitDecimal(value);
    const size_t keep = static_cast<size_t>(p.requiredDecimals + p.optionalDecimals);
    std::string frac = d.fraction;
    std::string integer = d.integer;
    if (frac.size() > keep) {
        bool up = frac[keep] >= '5';
        frac.resize(keep);
        if (up) {
            if (IncrementDigits(frac)) {
                if (IncrementDigits(integer)) integer.insert(integer.begin(), '1');
                if (integer.empty()) integer = "1";
            }
        }
    }
    // Optional decimals drop their trailing zeros.
    while (frac.size() > static_cast<size_t>(p.requiredDecimals) && frac.back() == '0') frac.pop_back();
    while (frac.size() < static_cast<size_t>(p.requiredDecimals)) frac.push_back('0');

    while (static_cast<int>(integer.size()) < p.minIntegerDigits) integer.insert(integer.begin(), '0');
    bool allZero = integer.find_first_not_of('0') == std::string::npos &&
                   frac.find_first_not_of('0') == std::string::npos;
    std::string out;
    if (d.negative && !allZero) out.push_back('-');
    out += p.prefix;
    out += p.grouping ? GroupDigits(integer) : integer;
    if (!frac.empty()) {
        out.push_back('.');
        out += frac;
    }
    out += p.suffix;
    return out;
}

}  // namespace

bool IsNumeric(std::string_view text) {
    if (text.size() > 255) return false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    if (text.empty()) return false;
    int points = 0;
    for (char c : text) {
        if (c == '.') {
            if (++points > 1) return false;
        } else if (!IsAsciiDigit(c)) {
            return false;
        }
    }
    return true;
}

double ToNumber(std::string_view text) {
    if (text.empty()) return 0;
    double q;
    if (QuickDecimal(text, q)) return q;
    return ToNumberGeneral(text);
}

namespace {

// The text of the common numbers written to buf; null for the rest. NaN and
// infinities are the rest.
char* QuickNumberText(double x, char* buf, size_t size) {
    if (x == 0) {
        buf[0] = '0';
        return buf + 1;
    }
    // Most cell values are whole numbers well inside 15 digits.
    if (std::fabs(x) < 1e15 && x == std::trunc(x)) return std::to_chars(buf, buf + size, static_cast<long long>(x)).ptr;
    // Inside the plain range the text is x rounded to 15 significant digits
    // (see ShortestDigits), trailing zeros dropped.
    const double ax = std::fabs(x);
    if (ax >= 1e-5 && ax < 1e15) {
        static constexpr double Pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                           1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
        // The decimal exponent: from the digits of the whole part, or for a
        // fraction from powers that are not exact, so that a guess off by one
        // near a power of ten shows in the digit count below.
        int exponent;
        if (ax >= 1) {
            static constexpr uint64_t Whole10[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull,
                                                   10000000ull, 100000000ull, 1000000000ull, 10000000000ull,
                                                   100000000000ull, 1000000000000ull, 10000000000000ull,
                                                   100000000000000ull, 1000000000000000ull};
            const uint64_t w = static_cast<uint64_t>(ax);
            const int t = (std::bit_width(w) * 1233) >> 12;  // log10 of w, or one more
            exponent = t - (w < Whole10[t] ? 1 : 0);
        } else {
            static constexpr double Fraction10[] = {1e-1, 1e-2, 1e-3, 1e-4, 1e-5};
            exponent = -1;
            while (exponent > -5 && ax < Fraction10[-exponent - 1]) --exponent;
        }
        const int decimals = 14 - exponent;  // 0 to 19
        // One rounding: y is within 2^-4 of the exact product, as y < 2^50.
        const double y = ax * Pow10[decimals];
        const double whole = std::floor(y);
        const double frac = y - whole;
        if (std::fabs(frac - 0.5) > 0.125) {
            const uint64_t n = static_cast<uint64_t>(whole) + (frac > 0.5 ? 1 : 0);
            if (n > 100000000000000ull && n < 1000000000000000ull) {
                char digits[16];
                std::to_chars(digits, digits + sizeof digits, n);  // 15 digits
                int last = 14;
                while (last >= 15 - decimals && digits[last] == '0') --last;  // trailing zeros of the fraction
                char* p = buf;
                if (x < 0) *p++ = '-';
                if (exponent >= 0) {
                    const int intDigits = exponent + 1;
                    for (int k = 0; k < intDigits; ++k) *p++ = digits[k];
                    if (last >= intDigits) {
                        *p++ = '.';
                        for (int k = intDigits; k <= last; ++k) *p++ = digits[k];
                    }
                } else {
                    *p++ = '0';
                    *p++ = '.';
                    for (int k = 0; k < -exponent - 1; ++k) *p++ = '0';
                    for (int k = 0; k <= last; ++k) *p++ = digits[k];
                }
                return p;
            }
        }
        auto r = std::to_chars(buf, buf + size, x, std::chars_format::fixed);
        if (r.ec != std::errc()) return nullptr;
        int significant = 0;
        bool leading = true;
        for (const char* p = buf; p < r.ptr; ++p) {
            if (!IsAsciiDigit(*p) || (leading && *p == '0')) continue;
            leading = false;
            ++significant;
        }
        if (significant <= 15) return r.ptr;
    }
    return nullptr;
}

std::string GeneralNumberText(double x);

}  // namespace

std::string NumberToText(double x) {
    char buf[40];
    if (char* end = QuickNumberText(x, buf, sizeof buf)) return std::string(buf, end);
    return GeneralNumberText(x);
}

void NumberToText(double x, std::string& out) {
    char buf[40];
    if (char* end = QuickNumberText(x, buf, sizeof buf)) out.assign(buf, end);
    else out = GeneralNumberText(x);
}

namespace {

std::string GeneralNumberText(double x) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
    if (x == 0) return "0";
    char buf[40];
    char* end = nullptr;
    if (ShortestDigits(x, buf, &end) > 15)
        end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14).ptr;
    std::string_view s(buf, end - buf);
    bool negative = s.front() == '-';
    if (negative) s.remove_prefix(1);
    size_t e = s.find('e');
    int exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
    std::string digits;
    for (char c : s.substr(0, e))
        if (IsAsciiDigit(c)) digits.push_back(c);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out;
    if (negative) out.push_back('-');
    if (exponent >= 15 || exponent < -5) {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        out.push_back('E');
        out += std::to_string(exponent);
        return out;
    }
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    const size_t intDigits = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
        out += digits;
        out.append(intDigits - digits.size(), '0');
    } else {
        out.append(digits, 0, intDigits);
        out.push_back('.');
        out.append(digits, intDigits);
    }
    return out;
}

std::string RoundTextImpl(const std::string& value, const std::string& digits, const std::string& mode, bool quick) {
    if (value.empty() || digits.empty()) return {};
    double v = 0;
    // Rounding to units of a value of at most 15 digits: the value read is
    // already its own 15-digit value, so the snap has nothing to do. Such a
    // value is numeric.
    const bool shortUnits = quick && digits == "0" && QuickDecimal(value, v);
    if (!shortUnits) {
        if (!IsNumeric(value) || !IsNumeric(digits)) return value;
        v = ToNumber(value);
    }
    const double d = shortUnits ? 0.0 : ToNumber(digits);
    const int sign = d > 0 ? 1 : (d < 0 ? -1 : 0);
    const double s = sign > 0 ? std::pow(10.0, d) : (sign < 0 ? std::pow(10.0, -d) : 1.0);
    double a = sign > 0 ? v * s : (sign < 0 ? v * (1 / s) : v);
    if (!shortUnits) a = Snap15(a);
    auto unscale = [&](double n) { return sign > 0 ? n / s : (sign < 0 ? n * s : n); };

    if (mode == "1") return NumberToText(unscale(std::nearbyint(a)));
    if (mode == "2") {
        double t = std::trunc(a);
        if (sign < 0 && t == 0) return "0.0";
        return NumberToText(unscale(t));
    }
    if (mode == "3") {
        if (a == 0) return "0.0";
        double c = a != std::trunc(a) ? 1 : 0;
        double t = a > 0 ? std::trunc(a + c) : std::trunc(a - c);
        return NumberToText(unscale(t));
    }
    return value;
}

}  // namespace

std::string RoundText(const std::string& value, const std::string& digits, const std::string& mode) {
    return RoundTextImpl(value, digits, mode, true);
}

std::string RoundTextGeneral(const std::string& value, const std::string& digits, const std::string& mode) {
    return RoundTextImpl(value, digits, mode, false);
}

std::string FormatValue(const std::string& format, const std::string& value) {
    if (value.empty()) return {};
    if (format == "#,##0.") {
        if (!IsNumeric(value)) return value;
        DecimalParts d = SplitDecimal(value);
        std::string integer = d.integer.empty() ? "0" : d.integer;
        if (value.find('.') == std::string::npos) {
            bool zero = d.integer.empty();
            return (d.negative && !zero ? "-" : "") + GroupDigits(integer);
        }
        // Only a number below zero takes the sign: "-0.00" is zero.
        const bool below = d.negative && (!d.integer.empty() || d.fraction.find_first_not_of('0') != std::string::npos);
        return (below ? "-" : "") + GroupDigits(integer) + "." + d.fraction;
    }
    if (format.empty() || !IsNumeric(value)) return value;
    return ApplyPicture(ParsePicture(format), value);
}

double ToNumberGeneral(std::string_view text) {
    if (text.empty()) return 0;
    for (char c : text)
        if (!IsAsciiDigit(c) && c != '.' && c != '-') return 0;
    double v = 0;
    // A text without "." converts as if ".0" followed; it does not change the value.
    if (!ParseDecimal(text, v)) return 0;
    return v;
}

int TextToInt(std::string_view text) {
    if (!IsNumeric(text)) return 0;
    double v = 0;
    if (!ParseDecimal(text, v) && text != "." && text != "+." && text != "-.") return 0;
    v = std::trunc(v);
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return 0;
    return static_cast<int>(v);
}

}  // namespace tavix
