/*
 * Compiles formula text into postfix instructions and runs them against a record on an operand
 * stack. Compile classifies each token by the one before it and holds operators back per
 * parenthesis level until their operands are out. ParseFormula makes a program current, from the
 * cache when it is enabled, and Evaluate runs whichever program is current, so the parse must come
 * first. Evaluations share one stack, one set of argument operands and one result buffer, which
 * keep their storage from run to run.
 */
#include "engine/formula.h"

#include <utility>

#include "engine/asciitext.h"
#include "engine/encoding.h"
#include "engine/numbertext.h"

namespace tavix {

// ---- operand stack ----

void OperandStack::Push(char kind, std::string_view text, int column) {
    // An operand that finds the stack full is dropped without a sign to the caller.
    if (size_ >= OperandStackSize) return;
    Operand& o = items_[size_++];
    o.Kind = kind;
    o.Column = column;
    o.Text.assign(text.data(), text.size());
}

// The caller gets the slot's old text back in exchange, so it must clear or overwrite its string
// before using it again. On a full stack the string stays as it was.
void OperandStack::PushSwap(char kind, std::string& text, int column) {
    if (size_ >= OperandStackSize) return;
    Operand& o = items_[size_++];
    o.Kind = kind;
    o.Column = column;
    o.Text.swap(text);
}

void OperandStack::PopTo(Operand& out) {
    // Popping an empty stack yields an empty operand of kind None, so an operator short of
    // operands works on empty text instead of reading below the stack.
    if (size_ <= 0) {
        out.Kind = ok::None;
        out.Column = -1;
        out.Text.clear();
        return;
    }
    Operand& o = items_[--size_];
    out.Kind = o.Kind;
    out.Column = o.Column;
    // Short texts copy faster than strings swap.
    if (o.Text.size() <= 15) out.Text.assign(o.Text);
    else out.Text.swap(o.Text);
}

// ---- classification ----

namespace {

bool IsOperatorClass(TokenClass c) {
    switch (c) {
    case TokenClass::Multiply: case TokenClass::Divide: case TokenClass::Plus: case TokenClass::Minus:
    case TokenClass::And: case TokenClass::Or: case TokenClass::Equal:
        return true;
    default:
        return false;
    }
}

bool IsSignClass(TokenClass c) { return c == TokenClass::UnaryPlus || c == TokenClass::UnaryMinus; }

}  // namespace

// Decides what a token means from its kind and the class of the token before it. This is what
// tells a sign from an operator: "-" at the start or after "*" is a sign, and after a value or ")"
// it subtracts. A sign directly after another sign is an error, so "--1" does not pass, while
// "2*-3" does.
TokenClass ClassifyToken(char kind, TokenClass prev) {
    const bool prevValue = prev == TokenClass::Operand;
    const bool prevFunc = prev == TokenClass::Function;
    switch (kind) {
    case ',': return TokenClass::Comma;
    case ')': return TokenClass::RParen;
    case ':': return TokenClass::Colon;
    case '*': case '/':
        if (prev == TokenClass::None || prev == TokenClass::Comma || IsOperatorClass(prev) || IsSignClass(prev) ||
            prevFunc)
            return TokenClass::Error;
        return kind == '*' ? TokenClass::Multiply : TokenClass::Divide;
    case '+': case '-':
        if (prev == TokenClass::None || prev == TokenClass::Comma || prev == TokenClass::LParen ||
            IsOperatorClass(prev))
            return kind == '+' ? TokenClass::UnaryPlus : TokenClass::UnaryMinus;
        if (IsSignClass(prev) || prevFunc) return TokenClass::Error;
        return kind == '+' ? TokenClass::Plus : TokenClass::Minus;
    case tk::And: case tk::Or: case '=':
        if (prev == TokenClass::None || prev == TokenClass::Comma || IsSignClass(prev) || IsOperatorClass(prev) ||
            prevFunc)
            return TokenClass::Error;
        return kind == tk::And ? TokenClass::And : (kind == tk::Or ? TokenClass::Or : TokenClass::Equal);
    case tk::Name: case tk::Number: case tk::String: case tk::Function:
        if (prevValue || prevFunc) return TokenClass::Error;
        return kind == tk::Function ? TokenClass::Function : TokenClass::Operand;
    case '(':
        // An opening parenthesis may not follow a value, but after a function it starts the
        // argument list.
        if (prevValue) return TokenClass::Error;
        return TokenClass::LParen;
    default:
        return TokenClass::Error;
    }
}

// Higher values bind tighter. Or falls to the default of 0, below And, so "a or b and c" combines
// b and c first.
int Priority(TokenClass c) {
    switch (c) {
    case TokenClass::Function: case TokenClass::UnaryPlus: case TokenClass::UnaryMinus:
    case TokenClass::Multiply: case TokenClass::Divide:
        return 5;
    case TokenClass::Plus: case TokenClass::Minus:
        return 3;
    case TokenClass::Equal:
        return 2;
    case TokenClass::And:
        return 1;
    default:
        return 0;
    }
}

// ---- compiler ----

namespace {

// Keeps the token's index instead of its text; the text is fetched when the operator is emitted.
// Func is null for everything but functions.
struct PendingOp {
    TokenClass Op;
    const TFunc* Func;
    int Token;  // index into the token table
};

// State of one parenthesis depth. Func is the function whose argument list is still open, and Args
// counts the commas met in that list, which itself compiles one level deeper.
struct Level {
    std::array<PendingOp, MaxPendingOperators> Ops;
    int Count = 0;
    const TFunc* Func = nullptr;
    int Args = 0;
};

}  // namespace

void FormulaEngine::Compile(const Definitions& defs, std::string_view text, Program& out) {
    out.Code.clear();
    // Failure is set up front, so the early returns below need not set it again.
    out.Result = -1;

    // The token table; texts beyond the fixed tables are rejected whole.
    Tokenizer tz;
    if (!tz.StartTokens(text)) return;
    // One more than the limit, to leave room for the end token.
    std::array<Token, MaxProgramTokens + 1> tokens;
    int count = 0;
    for (;;) {
        Token t = tz.NextToken();
        if (t.Kind == tk::End) break;
        if (count == MaxProgramTokens) return;
        // A text never has more code points than bytes, so the slower count runs just for tokens
        // whose byte size is over the limit.
        if (t.Text.size() > MaxTokenLength && Utf8Length(t.Text) > MaxTokenLength) return;
        tokens[count++] = std::move(t);
    }
    tokens[count] = Token{};  // the end, classified as an error like ";"

    std::array<Level, MaxDepth + 1> levels;
    int depth = 0;
    TokenClass prev = TokenClass::None;

    auto emitOperand = [&](int i) {
        Instruction in;
        in.Op = TokenClass::Operand;
        in.Kind = tokens[i].Kind;  // '9', 'C', 'F' are also the operand kinds
        // The column is looked up before the text is moved out of the token. Resolving it here
        // spares a lookup by name in each evaluation.
        in.Column = defs.ColumnIndex(tokens[i].Text);
        in.Text = std::move(tokens[i].Text);
        out.Code.push_back(std::move(in));
    };
    auto emitOp = [&](const PendingOp& p) {
        Instruction in;
        in.Op = p.Op;
        in.Func = p.Func;
        // Copied, unlike an operand's text, so the token table keeps it.
        in.Text = tokens[p.Token].Text;
        out.Code.push_back(std::move(in));
    };
    auto popAll = [&](Level& lv) {
        while (lv.Count > 0) emitOp(lv.Ops[--lv.Count]);
    };

    bool ok = true;
    // Runs through the end token too, whose error class is what normally stops the loop.
    for (int i = 0; i <= count && ok; ++i) {
        const TokenClass c = ClassifyToken(tokens[i].Kind, prev);
        Level& lv = levels[depth];
        switch (c) {
        case TokenClass::Operand:
            emitOperand(i);
            break;
        case TokenClass::Multiply: case TokenClass::Divide: case TokenClass::Plus: case TokenClass::Minus:
        case TokenClass::And: case TokenClass::Or: case TokenClass::Equal: {
            const int pr = Priority(c);
            while (lv.Count > 0 && Priority(lv.Ops[lv.Count - 1].Op) >= pr) emitOp(lv.Ops[--lv.Count]);
            if (lv.Count == MaxPendingOperators) { ok = false; break; }
            lv.Ops[lv.Count++] = PendingOp{c, nullptr, i};
            break;
        }
        // A sign comes before its operand, so it is stacked without emitting anything. "2*-3"
        // becomes 2 3 neg *. In "-2*3" the sign is emitted when "*" arrives, since both have
        // priority 5, which gives 2 neg 3 *.
        case TokenClass::UnaryPlus: case TokenClass::UnaryMinus:
            if (lv.Count == MaxPendingOperators) { ok = false; break; }
            lv.Ops[lv.Count++] = PendingOp{c, nullptr, i};
            break;
        case TokenClass::Function: {
            // The name is uppercased before the lookup, so ASCII case in the formula does not
            // matter.
            const TFunc* f = FindFunc(AsciiUppered(tokens[i].Text));
            if (!f || lv.Count == MaxPendingOperators) { ok = false; break; }
            lv.Func = f;
            lv.Args = 0;
            // The function waits on the outer level while its arguments compile one level deeper,
            // and so comes out after them.
            lv.Ops[lv.Count++] = PendingOp{c, f, i};
            break;
        }
        case TokenClass::LParen:
            if (depth == MaxDepth) { ok = false; break; }
            ++depth;
            break;
        case TokenClass::Comma:
            // Completes the argument before the next one starts, so that each leaves its own value
            // on the stack.
            popAll(lv);
            if (depth > 0 && levels[depth - 1].Func) ++levels[depth - 1].Args;
            break;
        case TokenClass::RParen: {
            popAll(lv);
            --depth;
            // Checked before the level is indexed. A surplus ")" leaves the depth at -1, which the
            // test after the loop turns into a failure.
            if (depth < 0) { ok = false; break; }
            Level& outer = levels[depth];
            if (outer.Func) {
                // The last argument has no comma after it, hence the added one: "(a,b)" has one
                // comma and gives 2. Empty parentheses give 0, recognised by the "(" directly
                // before.
                outer.Args = prev == TokenClass::LParen ? 0 : outer.Args + 1;
                if (outer.Args != outer.Func->ArgCount) { ok = false; break; }
                // Closes the argument list, so that a later plain parenthesis on this level is not
                // checked against the function's argument count.
                outer.Func = nullptr;
            }
            break;
        }
        default:  // error classes and ":"
            ok = false;
            break;
        }
        prev = c;
    }

    // The end token leaves ok false just as an error does, so the depth alone decides here. A
    // parenthesis still open gives -1; at depth 0 the waiting operators are emitted and the result
    // is 0.
    if (depth != 0) {
        out.Result = -1;
        return;
    }
    popAll(levels[0]);
    out.Result = 0;
}

// Gives the program in postfix order: "1+2*3" reads "1 2 3 * +". Strings appear in quotes, names
// in brackets and signs as neg or pos, so that they differ from the binary operators.
std::string Program::ToText() const {
    std::string s;
    for (const Instruction& in : Code) {
        if (!s.empty()) s.push_back(' ');
        switch (in.Op) {
        case TokenClass::Operand:
            if (in.Kind == ok::String) s += "'" + in.Text + "'";
            else if (in.Kind == ok::Name) s += "[" + in.Text + "]";
            else s += in.Text;
            break;
        case TokenClass::UnaryMinus: s += "neg"; break;
        case TokenClass::UnaryPlus: s += "pos"; break;
        case TokenClass::Function: s += std::string(in.Func->Name); break;
        default: s += in.Text; break;
        }
    }
    return s;
}

// ---- engine ----

FormulaEngine::FormulaEngine(const Definitions& defs) : defs_(defs) {}

void FormulaEngine::SetCacheEnabled(bool on) {
    cacheEnabled_ = on;
    if (!on) ClearCache();
}

void FormulaEngine::ClearCache() {
    // The current program may live in the cache, so it is copied out before the cache is emptied,
    // and Evaluate can still run it afterwards.
    if (current_ != &scratch_) scratch_ = *current_;
    current_ = &scratch_;
    cache_.clear();
    // The per-cell entries point at cached programs and their keys and would dangle without this.
    DropCellEntries();
}

int FormulaEngine::ParseFormula(std::string_view text) {
    if (!cacheEnabled_) {
        Compile(defs_, text, scratch_);
        current_ = &scratch_;
        return scratch_.Result;
    }
    auto it = cache_.find(text);
    if (it == cache_.end()) {
        // Distinct formulas of real documents are few; a runaway set is dropped.
        if (cache_.size() >= 4096) {
            // This may free the program current_ points to, which is harmless because current_ is
            // set again below before it is read.
            cache_.clear();
            DropCellEntries();
        }
        // The program has its own heap block, so current_ and the cell entries stay valid when the
        // cache grows. Texts that fail to compile are cached as well, with their -1.
        auto p = std::make_unique<Program>();
        Compile(defs_, text, *p);
        it = cache_.emplace(std::string(text), std::move(p)).first;
    }
    current_ = it->second.get();
    return current_->Result;
}

int FormulaEngine::ParseFormula(const CellFormat& cell) {
    if (!cacheEnabled_) return ParseFormula(cell.Formula);
    const auto a = reinterpret_cast<uintptr_t>(&cell);
    // The address picks one slot, and a colliding cell simply takes it over. The mask works for
    // table sizes that are a power of two.
    CellEntry& e = byCell_[((a >> 4) ^ (a >> 12)) & (byCell_.size() - 1)];
    // The address alone is not enough, since another format may come to live there, so the formula
    // text is compared as well.
    if (e.Cell == &cell && *e.Source == cell.Formula) {
        current_ = e.Code;
        return current_->Result;
    }
    const int r = ParseFormula(cell.Formula);
    // Filled after the parse, because that parse may empty the cache and drop the entries. The
    // lookup succeeds, as the parse has just found or added this text.
    e = CellEntry{&cell, &cache_.find(std::string_view(cell.Formula))->first, current_};
    return r;
}

int FormulaEngine::ColumnOf(const Operand& op) const {
    return op.Column >= 0 ? op.Column : defs_.ColumnIndex(op.Text);
}

// Turns a name into the row's value, typed by whether its column is numeric; other kinds pass
// through. Without a row a name becomes Unknown with empty text.
void FormulaEngine::Resolve(Operand& op, const TData* row) const {
    if (op.Kind != ok::Name) return;
    if (!row) {
        op.Kind = ok::Unknown;
        op.Text.clear();
        return;
    }
    const int c = ColumnOf(op);
    op.Kind = defs_.ClassDef.IsNumeric(c) ? ok::Number : ok::String;
    op.Text.assign(row->Values(c));
    op.Column = -1;
}

void FormulaEngine::PushColumnValue(OperandStack& stack, const TData* record, int c) const {
    stack.Push(defs_.ClassDef.IsNumeric(c) ? ok::Number : ok::String, record->Values(c));
}

std::string FormulaEngine::Evaluate(const TData* row) {
    std::string result;
    Evaluate(row, result);
    return result;
}

void FormulaEngine::Evaluate(const TData* row, std::string& out) {
    if (!row) {
        out.clear();
        return;
    }
    ++evaluations_;
    stack_.Clear();
    Operand& a = args_[0];
    Operand& b = args_[1];
    // Functions work on the engine's own stack and argument operands, so a and b hold nothing that
    // outlasts a function call.
    FunctionContext ctx{*this, stack_, row, args_, result_};
    for (const Instruction& in : current_->Code) {
        switch (in.Op) {
        case TokenClass::Operand:
            stack_.Push(in.Kind, in.Text, in.Column);
            break;
        case TokenClass::Plus: case TokenClass::Minus: case TokenClass::Multiply: case TokenClass::Divide: {
            // Both operands are read where they lie and names straight from
            // the row, as its remembered numbers; the result then takes the
            // lower operand's slot. An empty operand gives an empty result.
            auto number = [&](const Operand* o, double& v) {
                if (!o) return false;
                if (o->Kind == ok::Name) {
                    const int c = ColumnOf(*o);
                    if (row->Values(c).empty()) return false;
                    v = row->Number(c);
                    return true;
                }
                if (o->Text.empty()) return false;
                v = ToNumber(o->Text);
                return true;
            };
            double x = 0, y = 0;
            // Peek(1) is the lower, left operand, so "x - y" and "x / y" keep the order of the
            // formula.
            const bool have = number(stack_.Peek(1), x) && number(stack_.Peek(0), y);
            double r = 0;
            bool divZero = false;
            if (have) {
                if (in.Op == TokenClass::Plus) r = x + y;
                else if (in.Op == TokenClass::Minus) r = x - y;
                else if (in.Op == TokenClass::Multiply) r = x * y;
                else if (y == 0) divZero = true;
                else r = x / y;
            }
            stack_.Drop(2);
            std::string* out = stack_.PushText(ok::Number);
            // The slot still holds an earlier text, so each branch overwrites it. A missing or
            // empty operand wins over division by zero: 3/0 gives "0.0", but an empty value
            // divided by 0 stays empty.
            if (!have) out->clear();
            else if (divZero) out->assign("0.0");
            else NumberToText(r, *out);
            break;
        }
        case TokenClass::UnaryMinus:
            stack_.PopTo(a);
            Resolve(a, row);
            // The buffer holds whatever an earlier swap left in it, and it would be pushed as the
            // result if the operand is empty.
            result_.clear();
            // 0 - x, so that minus zero reads "0".
            if (!a.Text.empty()) result_ = NumberToText(0.0 - ToNumber(a.Text));
            stack_.PushSwap(ok::Number, result_);
            break;
        case TokenClass::UnaryPlus:
            // The operand stays on the stack as it is, and a name stays unresolved until something
            // reads it.
            break;
        case TokenClass::Equal: {
            stack_.PopTo(b);
            stack_.PopTo(a);
            Resolve(b, row);
            Resolve(a, row);
            bool same;
            // Numbers compare by value, so "1.0" equals "1", while strings compare by their exact
            // text. A number and a string are never equal, even when their texts match.
            if (a.Kind == ok::Number && b.Kind == ok::Number) same = ToNumber(a.Text) == ToNumber(b.Text);
            else if (a.Kind == b.Kind) same = a.Text == b.Text;
            else same = false;
            stack_.Push(ok::Number, same ? "1" : "0");
            break;
        }
        case TokenClass::And: case TokenClass::Or: {
            stack_.PopTo(b);
            stack_.PopTo(a);
            // Just the exact text "1" counts as true, which is what Equal pushes when it holds.
            const bool x = a.Text == "1", y = b.Text == "1";
            const bool r = in.Op == TokenClass::And ? (x && y) : (x || y);
            stack_.Push(ok::Number, r ? "1" : "0");
            break;
        }
        case TokenClass::Function:
            in.Func->Run(ctx);
            break;
        default:
            break;
        }
    }
    stack_.PopTo(a);
    // A formula that is a lone column name reaches this point unresolved and gets its value here.
    // An empty program leaves the stack empty and gives empty text.
    Resolve(a, row);
    if (a.Text.size() <= 15) out.assign(a.Text);
    else out.swap(a.Text);
}

// The first mask with this class decides, and later ones of the same class are not looked at. With
// no such mask the condition does not hold. The mask's formula stays the current program
// afterwards.
bool FormulaEngine::ConditionHolds(const TData* row, std::string_view maskClass) {
    for (const TMaskClass& m : defs_.Masks) {
        if (m.MaskClass != maskClass) continue;
        ParseFormula(m.Condition);
        return Evaluate(row) == "1";
    }
    return false;
}

}  // namespace tavix
