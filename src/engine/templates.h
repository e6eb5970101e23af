// Copies of template records with their parameters, and copies of whole
// breakdowns.
#pragma once

#include <optional>
#include <string>

#include "engine/record.h"

namespace tavix {

inline constexpr int MaxTemplateParameters = 17;

// Asks the user for the value of a template parameter. wasPlainName is true
// when the marker named the parameter with a name token (its list then comes
// from the table or query of that name). No value means: abandon the copy.
class ParameterPrompt {
public:
    virtual ~ParameterPrompt() = default;
    virtual std::optional<std::string> Ask(const std::string& name, bool wasPlainName) = 0;
};

// Copies the cell attributes, formulas and values of all columns of templ
// into target, filling parameter markers (":" followed by a token) through
// prompt; each parameter is asked once per call. Header fields are left to
// the caller. False when the prompt abandoned the copy; the columns before
// the abandoned one are copied by then. With a catalogue, a value filled in
// from the prompt is stored in a numeric column as a typed entry would be.
bool CopyFromTemplate(TData& target, const TData& templ, ParameterPrompt& prompt,
                      const TClassDef* classDef = nullptr);

// The text of a template formula (asFormula) or value with its parameters
// filled in; what CopyFromTemplate stores. Uses and extends the table.
struct TemplateParameters {
    struct Entry {
        std::string Name, Value;
    };
    std::vector<Entry> Entries;  // at most MaxTemplateParameters
};
std::optional<std::string> FillParameters(const std::string& text, bool asFormula, TemplateParameters& table,
                                          ParameterPrompt& prompt);

// The window's sheet tree as CopySubtree needs it.
class SubtreeNodes {
public:
    virtual ~SubtreeNodes() = default;
    // A new node under parent (null for none) showing record with caption.
    virtual TreeNodeRef* AddNode(TreeNodeRef* parent, const std::string& caption, TData* record) = 0;
};

// Appends copies of source's rows (with their breakdowns, at any depth) to
// target's rows and makes copies of source's total rows target's total rows.
// Every copy gets a new Seq from doc.MaxSeq and is added to doc.DataList;
// copies that own rows get a tree node under their owner's node when nodes
// is given. The source is read as it was before the copy began, so copying a
// sheet into itself terminates. False on allocation failure.
bool CopySubtree(Document& doc, const Definitions& defs, TData* target, const TData* source, SubtreeNodes* nodes);

}  // namespace tavix
