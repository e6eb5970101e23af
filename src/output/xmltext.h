// Text on its way into a workbook part: what XML 1.0 can carry, escaped for
// element text and attribute values, and the check that a written part is
// well-formed before anyone is handed it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavix {

// Every code point XML 1.0 has no place for or that is no character at all
// (C0 controls but tab, line feed and carriage return; surrogates, which an
// undecodable byte can stand for; U+FFFE, U+FFFF and the other
// non-characters) and every byte that does not decode becomes U+FFFD. Returns
// how many were replaced; 0 leaves text untouched.
size_t MakeXmlSafe(std::string& text);
bool IsXmlSafe(std::string_view text);

// Appends text (made safe) escaped for element content or for an attribute
// value in double quotes.
void AppendXmlText(std::string& out, std::string_view text);
void AppendXmlAttribute(std::string& out, std::string_view text);

// Whether bytes are one well-formed XML document (a document type
// declaration counts as not); false with the parser's reason and position.
bool CheckWellFormed(std::string_view bytes, std::string* error);

}  // namespace tavix
