// Text made fit for a workbook part, and the well-formedness check every
// written part passes.
#include <gtest/gtest.h>

#include <string>

#include "output/xmltext.h"

namespace tavix {
namespace {

// Runs the text functions over byte strings whose expected results are spelled out in UTF-8.
// MakeXmlSafe changes its argument in place and returns the number of replacements, and IsXmlSafe
// must agree with that count. The append functions add escaped text to a growing document, which
// then goes through CheckWellFormed.
const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(XmlText, EveryCharacterXmlCannotCarryBecomesTheReplacementCharacter) {
    const struct {
        const char* name;
        std::string in, out;
        // One replacement for each encoded character, but one for each byte where nothing decodes:
        // the three bytes of U+D800 count 1, the cut-off E3 81 counts 2.
        size_t replaced;
    } cases[] = {
        {"plain Japanese", "床仕上工事 12.5", "床仕上工事 12.5", 0},
        {"tab, line feed, return", "a\tb\nc\rd", "a\tb\nc\rd", 0},
        {"C0 controls and NUL", std::string("a\x01" "b\x1F" "c\0d", 7), "a" + R + "b" + R + "c" + R + "d", 3},
        {"U+FFFF and U+FFFE", "A\xEF\xBF\xBF" "B\xEF\xBF\xBE", "A" + R + "B" + R, 2},
        {"other non-characters", "\xEF\xB7\x90\xF0\x9F\xBF\xBF\xF4\x8F\xBF\xBE", R + R + R, 3},
        {"lone surrogates as escaped bytes", "A\xED\xB2\x80\xED\xB3\xBF" "B", "A" + R + R + "B", 2},
        {"high surrogate", "\xED\xA0\x80", R, 1},
        {"bytes that do not decode", "A\xFF\xE3\x81" "B\xC0\xAF", "A" + R + R + R + "B" + R + R, 5},
        {"truncated at the end", "A\xE3\x81", "A" + R + R, 2},
        {"kept: private use, U+FFFD, astral", "\xEF\x9F\xA3" + R + "\xF0\x9F\x98\x80", "\xEF\x9F\xA3" + R + "\xF0\x9F\x98\x80", 0},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        EXPECT_EQ(MakeXmlSafe(text), c.replaced) << c.name;
        EXPECT_EQ(text, c.out) << c.name;
        // U+FFFD already in the input is kept and not counted, so it does not make a text unfit.
        EXPECT_EQ(IsXmlSafe(c.in), c.replaced == 0) << c.name;
        EXPECT_TRUE(IsXmlSafe(text)) << c.name;
    }
}

TEST(XmlText, EscapedTextAndAttributesParseBackAsTheyWere) {
    std::string doc = "<a v=\"";
    // Tabs and line breaks need character references here, because a parser turns raw ones in an
    // attribute into spaces.
    AppendXmlAttribute(doc, "x\"<&>\t\n\r\xEF\xBF\xBF");
    doc += "\">";
    // Only the return becomes a reference: a parser would fold a raw return and line feed into one
    // line feed.
    AppendXmlText(doc, "1 < 2 && 3 > 2\r\n\x01");
    doc += "</a>";
    EXPECT_EQ(doc, "<a v=\"x&quot;&lt;&amp;&gt;&#9;&#10;&#13;" + R + "\">1 &lt; 2 &amp;&amp; 3 &gt; 2&#13;\n" + R + "</a>");
    std::string why;
    EXPECT_TRUE(CheckWellFormed(doc, &why)) << why;
}

TEST(XmlText, TheCheckRefusesWhatTheOfficeCouldNotRead) {
    const struct {
        const char* name;
        std::string xml;
        bool ok;
    } cases[] = {
        {"well-formed", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<x:a xmlns:x=\"u\"><x:b c=\"1\">テキスト</x:b></x:a>", true},
        {"U+FFFF in text", "<a>A\xEF\xBF\xBF</a>", false},
        {"a control character", "<a>A\x01</a>", false},
        {"a byte that does not decode", "<a>A\xFF</a>", false},
        {"unclosed", "<a><b></a>", false},
        {"undeclared prefix", "<x:a/>", false},
        {"document type", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", false},
        {"nothing", "", false},
    };
    for (const auto& c : cases) {
        // Empty for each case, because the check must fill it exactly when it refuses.
        std::string why;
        EXPECT_EQ(CheckWellFormed(c.xml, &why), c.ok) << c.name << ": " << why;
        EXPECT_EQ(why.empty(), c.ok) << c.name;
    }
}

}  // namespace
}  // namespace tavix
