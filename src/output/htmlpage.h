// The HTML page of a document: a heading from the first sheet's "DOCUMENT",
// then one table listing every sheet, level by level, with the columns of one
// view. CP932 with CR LF like every file of the program, or UTF-8 when a
// character cannot be written in CP932. No widgets: the window command and
// tavix-cli both call this.
#pragma once

#include <string>
#include <string_view>

#include "engine/catalogue.h"
#include "engine/record.h"
#include "definitions/views.h"

namespace tavix {

// "0" left, "1" right, "2" center; any other code is left.
const char* HtmlAlignWord(const std::string& code);
// Appends text with &, <, >, and " as character references, so that a value
// holding a tag shows as text.
void AppendHtmlEscaped(std::string& out, std::string_view text);

// The page's lines in UTF-8 with the meta line naming charset ("x-sjis" or
// "utf-8").
std::string HtmlPageText(const Document& doc, const TView& view, const Definitions& defs,
                         std::string_view charset = "x-sjis");
// The page's bytes as they go to disk: CP932 naming "x-sjis", or, when some
// character has no CP932 form, UTF-8 naming "utf-8" (*utf8 set).
std::string HtmlPageBytes(const Document& doc, const TView& view, const Definitions& defs, bool* utf8 = nullptr);

struct HtmlWriteResult {
    bool ok = false;
    std::string error;  // names the file and the reason
    bool utf8 = false;  // written as UTF-8 because CP932 could not hold every character
};

// Writes the page to path, replacing an existing file only once the new one
// is complete on disk; on failure the previous file stays as it was.
HtmlWriteResult WriteHtmlPage(const std::string& path, const Document& doc, const TView& view,
                              const Definitions& defs);

// The name chosen in the save dialog, with ".html" appended when its file
// name (the part after the last "/") holds no ".".
std::string HtmlFileName(const std::string& chosen);

// The view a new document window shows first for doc: the first view that
// applies to its first top sheet (that sheet's tree class, level 1), else the
// first view. -1 when there are no views.
int FirstViewIndex(const TViewList& views, const Document& doc);
// The index of the first view named name; -1 when there is none.
int ViewIndexByName(const TViewList& views, const std::string& name);

}  // namespace tavix
