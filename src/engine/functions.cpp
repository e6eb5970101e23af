// The $ functions. Each pops its arguments, last first, and pushes its result.
// "Raw" arguments keep their text as written, so a column reference gives the
// column's name; "resolved" ones are replaced by the row's value.
#include <cmath>
#include <vector>

#include "engine/formula.h"
#include "engine/numbertext.h"

namespace tavix {

namespace {

void PopRaw(FunctionContext& c, int n) {
    for (int i = n - 1; i >= 0; --i) c.Stack.PopTo(c.Args[i]);
}

void PopResolved(FunctionContext& c, int n) {
    PopRaw(c, n);
    for (int i = 0; i < n; ++i) c.Engine.Resolve(c.Args[i], c.Row);
}

void PushNumber(FunctionContext& c, double x) {
    c.Result = NumberToText(x);
    c.Stack.PushSwap(ok::Number, c.Result);
}

void PushEmpty(FunctionContext& c, char kind) { c.Stack.Push(kind, {}); }

// Steps to make when walking n places: the number truncated toward zero and
// kept within a range no list can exceed.
long long WalkCount(double n) {
    if (!(n == n)) return 0;
    if (n > 1e18) return static_cast<long long>(1e18);
    if (n < -1e18) return static_cast<long long>(-1e18);
    return static_cast<long long>(std::trunc(n));
}

// Every row of the tree below top, each row before its own breakdown, the
// breakdown before the next row; total rows are not visited. f returns false
// to stop the walk.
template <class F>
void WalkTreeRows(const TData* top, F f) {
    if (!top) return;
    std::vector<const TData*> stack;  // next row to visit at each open level
    if (top->Rows) stack.push_back(top->Rows);
    while (!stack.empty()) {
        const TData* p = stack.back();
        if (!p) {
            stack.pop_back();
            continue;
        }
        stack.back() = p->Next;
        if (!f(p)) return;
        if (p->Rows) stack.push_back(p->Rows);
    }
}

void Round(FunctionContext& c, const char* mode) {
    PopResolved(c, 2);
    c.Result = RoundText(c.Args[0].Text, c.Args[1].Text, mode);
    c.Stack.PushSwap(ok::Number, c.Result);
}

void FnRound(FunctionContext& c) { Round(c, "1"); }
void FnRoundDown(FunctionContext& c) { Round(c, "2"); }
void FnRoundUp(FunctionContext& c) { Round(c, "3"); }

// The second argument is the base and the first the exponent.
void FnPower(FunctionContext& c) {
    PopResolved(c, 2);
    const Operand& a = c.Args[0];
    const Operand& b = c.Args[1];
    if (!IsNumeric(a.Text) || !IsNumeric(b.Text)) return PushEmpty(c, ok::Number);
    const double r = std::pow(ToNumber(b.Text), ToNumber(a.Text));
    // No real result (a negative base to a fractional power) or none that a
    // cell can hold gives empty.
    if (!std::isfinite(r)) return PushEmpty(c, ok::Number);
    PushNumber(c, r);
}

void FnPi(FunctionContext& c) { c.Stack.Push(ok::Number, "3.14159265358979"); }

void MaxMin(FunctionContext& c, bool max) {
    PopResolved(c, 2);
    const Operand& a = c.Args[0];
    const Operand& b = c.Args[1];
    if (!IsNumeric(a.Text) || !IsNumeric(b.Text)) return PushEmpty(c, ok::Number);
    const double x = ToNumber(a.Text), y = ToNumber(b.Text);
    PushNumber(c, max ? (x > y ? x : y) : (x < y ? x : y));
}

void FnMax(FunctionContext& c) { MaxMin(c, true); }
void FnMin(FunctionContext& c) { MaxMin(c, false); }

void FnTrim(FunctionContext& c) {
    PopResolved(c, 1);
    c.Result = TrimBlanks(c.Args[0].Text);
    c.Stack.PushSwap(ok::String, c.Result);
}

void FnSum(FunctionContext& c) {
    PopRaw(c, 1);
    const TData* owner = c.Row->Owner;
    if (!owner) return PushEmpty(c, ok::Number);
    const int col = c.Engine.ColumnOf(c.Args[0]);
    double sum = 0;
    for (const TData* p = owner->Rows; p; p = p->Next)
        if (p->Add) sum += p->Number(col);
    PushNumber(c, sum);
}

void FnRange(FunctionContext& c) {
    PopRaw(c, 1);
    const int col = c.Engine.ColumnOf(c.Args[0]);
    double sum = 0;
    for (const TData* p = c.Row->Prev; p && p->Leveled != 2; p = p->Prev)
        if (p->Add) sum += p->Number(col);
    PushNumber(c, sum);
}

void TopBottom(FunctionContext& c, bool top) {
    PopRaw(c, 1);
    const TData* owner = c.Row->Owner;
    if (!owner) return PushEmpty(c, ok::Number);
    const TData* p = owner->Rows;
    if (!p) return;  // an empty sheet gives nothing at all
    if (!top)
        while (p->Next) p = p->Next;
    c.Stack.Push(ok::Number, p->Values(c.Engine.ColumnOf(c.Args[0])));
}

void FnTop(FunctionContext& c) { TopBottom(c, true); }
void FnBottom(FunctionContext& c) { TopBottom(c, false); }

void FnPrev(FunctionContext& c) {
    PopRaw(c, 1);
    Operand& a = c.Args[0];
    if (c.Row->Prev) return c.Engine.PushColumnValue(c.Stack, c.Row->Prev, c.Engine.ColumnOf(a));
    // Pushed back as it came, so a name is resolved against the row itself.
    c.Stack.PushSwap(a.Kind, a.Text, a.Column);
}

void FnParent(FunctionContext& c) {
    PopRaw(c, 1);
    if (!c.Row->Owner) return;
    c.Engine.PushColumnValue(c.Stack, c.Row->Owner, c.Engine.ColumnOf(c.Args[0]));
}

void FnLevel(FunctionContext& c) {
    PopRaw(c, 2);
    const Operand& n = c.Args[1];
    if (!IsNumeric(n.Text)) return PushEmpty(c, ok::Unknown);
    const long long level = WalkCount(ToNumber(n.Text));
    // Tree level of the row: the top sheet is level 1.
    long long depth = 1;
    for (const TData* p = c.Row->Owner; p; p = p->Owner) ++depth;
    for (const TData* p = c.Row; p; p = p->Owner, --depth) {
        if (depth < level) break;
        if (depth != level) continue;
        // Top sheets and rows owning rows have tree nodes; total rows never do.
        const bool shown = p->Kind == 0 && (!p->Owner || p->Rows);
        if (shown) return c.Engine.PushColumnValue(c.Stack, p, c.Engine.ColumnOf(c.Args[0]));
        break;
    }
    PushEmpty(c, ok::Unknown);
}

void FnMove(FunctionContext& c) {
    PopRaw(c, 2);
    const Operand& col = c.Args[0];
    const Operand& n = c.Args[1];
    if (!IsNumeric(n.Text) || col.Kind != ok::Name) return PushEmpty(c, ok::Unknown);
    long long k = WalkCount(ToNumber(n.Text));
    const TData* p = c.Row;
    for (; p && k > 0; --k) p = p->Next;
    for (; p && k < 0; ++k) p = p->Prev;
    if (!p) return PushEmpty(c, ok::Unknown);
    c.Engine.PushColumnValue(c.Stack, p, c.Engine.ColumnOf(col));
}

bool IsCurrentScope(const Operand& scope) { return scope.Text == "opCur"; }

void FnFind(FunctionContext& c) {
    PopRaw(c, 4);
    const int r = c.Engine.ColumnOf(c.Args[0]);
    const int k = c.Engine.ColumnOf(c.Args[1]);
    const std::string x = TrimBlanks(c.Args[2].Text);
    const TData* found = nullptr;
    auto matches = [&](const TData* p) { return TrimBlanks(p->Values(k)) == x; };
    if (IsCurrentScope(c.Args[3])) {
        const TData* owner = c.Row->Owner;
        if (!owner) return PushEmpty(c, ok::Number);
        for (const TData* p = owner->Rows; p && !found; p = p->Next)
            if (matches(p)) found = p;
    } else {
        WalkTreeRows(TopSheetOf(c.Row), [&](const TData* p) {
            if (matches(p)) found = p;
            return !found;
        });
    }
    if (!found) return PushEmpty(c, ok::Number);
    c.Stack.Push(ok::Number, found->Values(r));
}

void FnGroup(FunctionContext& c) {
    PopRaw(c, 4);
    const int s = c.Engine.ColumnOf(c.Args[0]);
    const int k = c.Engine.ColumnOf(c.Args[1]);
    const std::string& x = c.Args[2].Text;
    double sum = 0;
    auto add = [&](const TData* p) {
        if (p->Add && p->Values(k) == x) sum += p->Number(s);
        return true;
    };
    if (IsCurrentScope(c.Args[3])) {
        const TData* owner = c.Row->Owner;
        if (!owner) return PushEmpty(c, ok::Number);
        for (const TData* p = owner->Rows; p; p = p->Next) add(p);
    } else {
        WalkTreeRows(TopSheetOf(c.Row), add);
    }
    PushNumber(c, sum);
}

}  // namespace

const std::array<TFunc, FuncCount> FuncTable = {{
    {"$ROUND", 2, FnRound},
    {"$ROUNDUP", 2, FnRoundUp},
    {"$ROUNDDOWN", 2, FnRoundDown},
    {"$PREV", 1, FnPrev},
    {"$SUM", 1, FnSum},
    {"$RANGE", 1, FnRange},
    {"$BOTTOM", 1, FnBottom},
    {"$TOP", 1, FnTop},
    {"$POWER", 2, FnPower},
    {"$PI", 0, FnPi},
    {"$MAX", 2, FnMax},
    {"$MIN", 2, FnMin},
    {"$TRIM", 1, FnTrim},
    {"$GROUP", 4, FnGroup},
    {"$FIND", 4, FnFind},
    {"$LEVEL", 2, FnLevel},
    {"$MOVE", 2, FnMove},
    {"$PARENT", 1, FnParent},
}};

const TFunc* FindFunc(std::string_view upperName) {
    for (const TFunc& f : FuncTable)
        if (f.Name == upperName) return &f;
    return nullptr;
}

}  // namespace tavix
