// The formula language: classification of tokens, the one-pass compiler to a
// postfix program, and the stack machine that runs a program against a row.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/catalogue.h"
#include "engine/record.h"
#include "engine/tokenizer.h"

namespace tavix {

// Operand kinds of the machine.
namespace ok {
inline constexpr char None = '\0';  // popped from an empty stack
inline constexpr char Number = '9';
inline constexpr char String = 'C';
inline constexpr char Name = 'F';     // column reference, resolved when used
inline constexpr char Unknown = '?';  // a reference resolved without a row
}  // namespace ok

inline constexpr int MaxProgramTokens = 64;
inline constexpr int MaxDepth = 31;          // parenthesis levels below the outermost
inline constexpr int MaxPendingOperators = 63;
inline constexpr int OperandStackSize = 63;

struct Operand {
    char Kind = ok::None;
    // Catalogue index of Text when known (names and literals of a program);
    // -1 means "look it up when needed".
    int Column = -1;
    std::string Text;
};

// The operand stack: fixed capacity; a push onto a full stack is dropped and
// a pop from an empty stack gives kind None with empty text.
class OperandStack {
public:
    void Clear() { size_ = 0; }
    int Size() const { return size_; }
    bool Full() const { return size_ == OperandStackSize; }
    void Push(char kind, std::string_view text, int column = -1);
    // Pushes text by swapping it in; text gets some other buffer back.
    void PushSwap(char kind, std::string& text, int column = -1);
    // Moves the top operand into out; short texts are copied and long ones
    // swapped, so nothing allocates.
    void PopTo(Operand& out);
    // The operand k places below the top; null past the bottom.
    const Operand* Peek(int k) const { return k < size_ ? &items_[size_ - 1 - k] : nullptr; }
    // Pops up to n operands.
    void Drop(int n) { size_ = n < size_ ? size_ - n : 0; }
    // Pushes an operand whose text the caller fills in, keeping the slot's
    // buffer; null when the stack is full.
    std::string* PushText(char kind) {
        if (size_ >= OperandStackSize) return nullptr;
        Operand& o = items_[size_++];
        o.Kind = kind;
        o.Column = -1;
        return &o.Text;
    }

private:
    std::array<Operand, OperandStackSize> items_;
    int size_ = 0;
};

class FormulaEngine;

// What a $ function sees while it runs.
struct FunctionContext {
    const FormulaEngine& Engine;
    OperandStack& Stack;
    const TData* Row;
    std::array<Operand, 4>& Args;  // scratch for the popped arguments
    std::string& Result;           // scratch for the result text
};

using FunctionBody = void (*)(FunctionContext&);

struct TFunc {
    std::string_view Name;  // upper case, with the "$"
    int ArgCount;
    FunctionBody Run;
};

inline constexpr int FuncCount = 18;
extern const std::array<TFunc, FuncCount> FuncTable;
// Entry named exactly `upperName`; null when none.
const TFunc* FindFunc(std::string_view upperName);

// Classes a token can take in the compiler.
enum class TokenClass : uint8_t {
    None,  // no previous token
    Operand,  // name, number, string
    Function,
    LParen,
    RParen,
    Comma,
    Colon,
    Multiply,
    Divide,
    Plus,
    Minus,
    UnaryPlus,
    UnaryMinus,
    And,
    Or,
    Equal,
    Error,
};

// Class of a token given the class of the one before it.
TokenClass ClassifyToken(char kind, TokenClass previous);
// Operator priority: functions, signs, "*" "/" 5; "+" "-" 3; "=" 2; and 1; or 0.
int Priority(TokenClass c);

// One entry of a compiled program.
struct Instruction {
    TokenClass Op = TokenClass::Operand;
    char Kind = ok::None;  // for operands
    int Column = -1;       // for operands: ColumnIndex(Text)
    const TFunc* Func = nullptr;
    std::string Text;
};

struct Program {
    std::vector<Instruction> Code;
    int Result = 0;  // what ParseFormula returned
    // Postfix form for tests and diagnostics, entries separated by one blank.
    std::string ToText() const;
};

// The compiler and machine. One instance is shared by everything that
// evaluates formulas of the application's documents; it compiles one formula
// and runs it before the next is compiled.
class FormulaEngine {
public:
    explicit FormulaEngine(const Definitions& defs);
    // The current program may point into the engine itself.
    FormulaEngine(const FormulaEngine&) = delete;
    FormulaEngine& operator=(const FormulaEngine&) = delete;

    const Definitions& Defs() const { return defs_; }

    // Compiles text into the current program: 0, or -1 for unbalanced or too
    // deeply nested parentheses, a syntax error inside parentheses, and texts
    // beyond the fixed tables (over 515 characters, a token over 512, more than
    // 64 tokens; their program is empty). A syntax error outside parentheses
    // ends the program there and still gives 0.
    int ParseFormula(std::string_view text);
    // ParseFormula(cell.Formula), finding a cached program by the cell's
    // interned attributes before hashing the text.
    int ParseFormula(const CellFormat& cell);
    // Runs the current program against row; empty when row is null.
    std::string Evaluate(const TData* row);
    // The same into out, reusing its buffer.
    void Evaluate(const TData* row, std::string& out);
    // Whether the condition of the first mask of maskClass gives "1" for row.
    bool ConditionHolds(const TData* row, std::string_view maskClass);

    const Program& CurrentProgram() const { return *current_; }

    // Compiled programs are kept by formula text; equal to a fresh compile.
    // They hold catalogue indices, so the cache must be cleared whenever the
    // column catalogue is reloaded.
    void SetCacheEnabled(bool on);
    bool CacheEnabled() const { return cacheEnabled_; }
    // The current program stays current.
    void ClearCache();
    size_t CacheSize() const { return cache_.size(); }

    // Number of Evaluate calls that ran a program against a row.
    uint64_t Evaluations() const { return evaluations_; }

    // Column of an operand used as a column reference.
    int ColumnOf(const Operand& op) const;
    // Replaces a name operand by the row's value of its column.
    void Resolve(Operand& op, const TData* row) const;
    // Pushes the value of column c of record (kind by the catalogue).
    void PushColumnValue(OperandStack& stack, const TData* record, int c) const;

    static void Compile(const Definitions& defs, std::string_view text, Program& out);

private:
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
    };

    const Definitions& defs_;
    Program scratch_;
    const Program* current_ = &scratch_;
    bool cacheEnabled_ = true;
    std::unordered_map<std::string, std::unique_ptr<Program>, TextHash, std::equal_to<>> cache_;
    // Programs by CellFormat address; the formula text is compared as well,
    // so a format that is not interned still finds the right program.
    struct CellEntry {
        const CellFormat* Cell = nullptr;
        const std::string* Source = nullptr;  // key of cache_
        const Program* Code = nullptr;
    };
    std::array<CellEntry, 256> byCell_{};
    void DropCellEntries() { byCell_.fill(CellEntry{}); }
    OperandStack stack_;
    std::array<Operand, 4> args_;
    std::string result_;
    uint64_t evaluations_ = 0;
};

}  // namespace tavix
