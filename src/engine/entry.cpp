#include "engine/entry.h"

#include "engine/numbertext.h"
#include "engine/record.h"

namespace tavix {

namespace {

// The code point of the UTF-8 sequence at text[i] and its length; an invalid
// byte counts as one code point of its own that maps to nothing.
char32_t CodePointAt(std::string_view text, size_t i, size_t& length) {
    const auto b = static_cast<unsigned char>(text[i]);
    auto cont = [&](size_t k) { return i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80; };
    auto bits = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[i + k]) & 0x3F); };
    if (b < 0x80) {
        length = 1;
        return b;
    }
    if ((b & 0xE0) == 0xC0 && cont(1)) {
        length = 2;
        return (static_cast<char32_t>(b & 0x1F) << 6) | bits(1);
    }
    if ((b & 0xF0) == 0xE0 && cont(1) && cont(2)) {
        length = 3;
        return (static_cast<char32_t>(b & 0x0F) << 12) | (bits(1) << 6) | bits(2);
    }
    if ((b & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
        length = 4;
        return (static_cast<char32_t>(b & 0x07) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
    }
    length = 1;
    return 0xFFFFFFFF;
}

// The marks of a number that stand before its digits.
enum class Mark { None, Minus, Plus, Yen, Blank, Other };

Mark MarkOf(char32_t c) {
    switch (c) {
    case '-':
    case 0x2212:  // minus sign
    case 0xFF0D:  // full-width hyphen-minus
    case 0x25B2:  // ▲
    case 0x25B3:  // △
        return Mark::Minus;
    case '+':
    case 0xFF0B:
        return Mark::Plus;
    case 0x00A5:  // ¥
    case 0xFFE5:  // ￥
    case '\\':    // the yen sign of CP932 decodes to a backslash
        return Mark::Yen;
    case ' ':
    case 0x3000:
        return Mark::Blank;
    default:
        return Mark::Other;
    }
}

// Digits, points and commas of the number's body as ASCII; 0 for anything else.
char BodyChar(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<char>(c);
    if (c >= 0xFF10 && c <= 0xFF19) return static_cast<char>('0' + (c - 0xFF10));
    if (c == '.' || c == 0xFF0E) return '.';
    if (c == ',' || c == 0xFF0C) return ',';
    return 0;
}

// Digit-group commas only where they group the integer part by three:
// 1,650 and 12,345.5, not 1,65, 1,2,3 or 1.234,5.
bool RemoveGroupCommas(std::string& body) {
    if (body.find(',') == std::string::npos) return true;
    const size_t point = body.find('.');
    const size_t intEnd = point == std::string::npos ? body.size() : point;
    if (body.find(',', intEnd) != std::string::npos) return false;
    std::string out;
    size_t group = 0;  // digits since the last comma
    bool sawComma = false;
    for (size_t i = 0; i < intEnd; ++i) {
        if (body[i] == ',') {
            if (group == 0 || group > 3 || (sawComma && group != 3)) return false;
            sawComma = true;
            group = 0;
            continue;
        }
        ++group;
        out += body[i];
    }
    if (group != 3) return false;
    out.append(body, intEnd, std::string::npos);
    body = std::move(out);
    return true;
}

}  // namespace

std::string NumberEntry(std::string_view typed) {
    // Most entries are plain numbers already.
    if (!typed.empty() && typed[0] != '+' && IsNumeric(typed)) return std::string(typed);
    std::vector<char32_t> cps;
    for (size_t i = 0; i < typed.size();) {
        size_t n = 1;
        cps.push_back(CodePointAt(typed, i, n));
        i += n;
    }
    size_t first = 0, last = cps.size();
    while (first < last && MarkOf(cps[first]) == Mark::Blank) ++first;
    while (last > first && MarkOf(cps[last - 1]) == Mark::Blank) --last;
    // One sign and one yen sign before the digits, in either order: "¥-1,650", "▲¥1,650".
    bool minus = false, sign = false, yen = false;
    for (; first < last; ++first) {
        const Mark m = MarkOf(cps[first]);
        if ((m == Mark::Minus || m == Mark::Plus) && !sign) {
            sign = true;
            minus = m == Mark::Minus;
        } else if (m == Mark::Yen && !yen) {
            yen = true;
        } else {
            break;
        }
    }
    std::string body;
    for (size_t k = first; k < last; ++k) {
        const char c = BodyChar(cps[k]);
        if (!c) return std::string(typed);
        body += c;
    }
    if (!RemoveGroupCommas(body)) return std::string(typed);
    std::string plain = minus ? "-" + body : body;
    if (!IsNumeric(plain)) return std::string(typed);
    return plain;
}

std::string ColumnEntry(const TClassDef& classDef, int column, std::string_view typed) {
    if (!classDef.IsNumeric(column)) return std::string(typed);
    return NumberEntry(typed);
}

bool ReadsAsNoNumber(std::string_view value) { return !value.empty() && !IsNumeric(value); }

bool IsNonNumericValue(const TClassDef& classDef, int column, std::string_view value) {
    return classDef.IsNumeric(column) && ReadsAsNoNumber(value);
}

std::string NonNumericMessage(std::string_view value) {
    return "数値ではありません: '" + std::string(value) + "'";
}

std::vector<NonNumericCell> FindNonNumericCells(const TClassDef& classDef, const std::vector<TData*>& topSheets) {
    std::vector<NonNumericCell> found;
    std::vector<int> numeric;
    for (int c = 0; c < classDef.ColumnCount(); ++c)
        if (classDef.IsNumeric(c)) numeric.push_back(c);
    if (numeric.empty()) return found;
    auto visit = [&](const TData* r) {
        for (int c : numeric)
            if (c < r->CellCount() && IsNonNumericValue(classDef, c, r->Values(c))) found.push_back({r, c});
    };
    auto totals = [&](const TData* sheet) {
        for (const TData* t = sheet->TotalRows; t; t = t->Next) visit(t);
    };
    // In reading order without recursion (a sheet tree may be very deep): a
    // row, then the breakdown it owns, then the next row; a sheet's total
    // rows after its rows.
    struct Frame {
        const TData* Sheet;
        const TData* Next;  // the row to visit next
    };
    for (const TData* top : topSheets) {
        visit(top);
        std::vector<Frame> stack{{top, top->Rows}};
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (!f.Next) {
                totals(f.Sheet);
                stack.pop_back();
                continue;
            }
            const TData* row = f.Next;
            f.Next = row->Next;
            visit(row);
            if (row->Rows || row->TotalRows) stack.push_back({row, row->Rows});
        }
    }
    return found;
}

}  // namespace tavix
