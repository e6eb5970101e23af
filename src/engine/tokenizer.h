// The formula tokenizer, also used to read layout files, tree-class caption
// lists and template parameters.
#pragma once

#include <string>
#include <string_view>

namespace tavix {

// Token kinds: the character that stands for them.
namespace tk {
inline constexpr char End = '\0';
inline constexpr char Number = '9';
inline constexpr char String = 'C';
inline constexpr char Name = 'F';
inline constexpr char Function = '$';
inline constexpr char And = '&';
inline constexpr char Or = '|';
// The single characters ( ) * + , - / : ; = are their own kinds.
}  // namespace tk

struct Token {
    char Kind = tk::End;
    std::string Text;
    // For String and Name: whether the text came quoted or bracketed.
    bool Quoted = false;
};

// The characters that are tokens of their own: ( ) * + , - / : ; =
bool IsOperatorChar(char c);

inline constexpr size_t MaxFormulaLength = 515;  // characters
inline constexpr size_t MaxTokenLength = 512;    // characters

class Tokenizer {
public:
    // Loads text; false when it is longer than MaxFormulaLength characters,
    // in which case only its first MaxFormulaLength characters are loaded.
    bool StartTokens(std::string_view text);
    // The next token; kind End with empty text at the end of the text, after
    // an unterminated quote or bracket, and after an empty quoted string.
    Token NextToken();

private:
    std::string text_;
    size_t pos_ = 0;
    bool ended_ = false;
};

}  // namespace tavix
