/*
 * Splits a text into tokens by looking at the first character of each and reading as far as that
 * kind allows. StartTokens loads a copy and resets the position, then NextToken is called until it
 * returns End. Once ended, it keeps returning End until the next StartTokens.
 */
#include "engine/tokenizer.h"

#include "engine/asciitext.h"
#include "engine/encoding.h"

namespace tavix {

bool IsOperatorChar(char c) {
    switch (c) {
    case '(': case ')': case '*': case '+': case ',': case '-': case '/': case ':': case ';': case '=':
        return true;
    default:
        return false;
    }
}

bool Tokenizer::StartTokens(std::string_view text) {
    std::string_view loaded = Utf8Prefix(text, MaxFormulaLength);
    text_.assign(loaded);
    pos_ = 0;
    ended_ = false;
    return loaded.size() == text.size();
}

Token Tokenizer::NextToken() {
    Token t;
    if (ended_) return t;
    const size_t n = text_.size();
    while (pos_ < n && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    if (pos_ >= n) {
        ended_ = true;
        return t;
    }
    const size_t start = pos_;
    const char c = text_[pos_];
    // At most one point belongs to a number: "12.5.3" reads as "12.5" and then ".3". A sign is a
    // separate operator token.
    if (IsAsciiDigit(c) || c == '.') {
        while (pos_ < n && IsAsciiDigit(text_[pos_])) ++pos_;
        if (pos_ < n && text_[pos_] == '.') {
            ++pos_;
            while (pos_ < n && IsAsciiDigit(text_[pos_])) ++pos_;
        }
        t.Kind = tk::Number;
        t.Text = text_.substr(start, pos_ - start);
    } else if (IsAsciiLetter(c)) {
        while (pos_ < n && (IsAsciiLetter(text_[pos_]) || IsAsciiDigit(text_[pos_]))) ++pos_;
        t.Text = text_.substr(start, pos_ - start);
        // The whole word is compared, so "android" stays a name.
        if (EqualsIgnoringAsciiCase(t.Text, "and")) t.Kind = tk::And;
        else if (EqualsIgnoringAsciiCase(t.Text, "or")) t.Kind = tk::Or;
        else t.Kind = tk::Name;
    } else if (c == '$') {
        ++pos_;
        while (pos_ < n && IsAsciiLetter(text_[pos_])) ++pos_;
        t.Kind = tk::Function;
        t.Text = text_.substr(start, pos_ - start);
    } else if (c == '\'' || c == '"' || c == '[') {
        const char close = c == '[' ? ']' : c;
        size_t end = text_.find(close, pos_ + 1);
        // There is no escape for the closing character, so 'a''b' reads as two strings. Empty
        // brackets pass as an empty name, whereas an empty quoted string ends the text.
        if (end == std::string::npos || (c != '[' && end == pos_ + 1)) {
            ended_ = true;
            pos_ = n;
            return Token{};
        }
        t.Kind = c == '[' ? tk::Name : tk::String;
        t.Text = text_.substr(pos_ + 1, end - pos_ - 1);
        t.Quoted = true;
        pos_ = end + 1;
    } else if (IsOperatorChar(c)) {
        ++pos_;
        t.Kind = c;
        t.Text = std::string(1, c);
    } else {
        while (pos_ < n && !IsOperatorChar(text_[pos_])) ++pos_;
        // Such a name runs to the next operator and keeps inner spaces, digits and quotes: "品目
        // A+1" gives "品目 A", "+" and "1".
        t.Kind = tk::Name;
        t.Text = text_.substr(start, pos_ - start);
    }
    return t;
}

}  // namespace tavix
