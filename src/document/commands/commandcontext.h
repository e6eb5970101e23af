// What a command of the document window needs of the window it runs in:
// what it acts on, the records to change, the one refresh path, and the
// dialogs and widgets a command asks. The document window's WindowCommands
// implements it; tests run commands on a stand-in.
#pragma once

#include <optional>
#include <string>

#include "engine/commandtarget.h"
#include "engine/editcontext.h"
#include "engine/formatops.h"

namespace tavix {

// A focused editor's own clipboard commands.
enum class EditorClip { Copy, Cut, Paste };

class CommandContext {
public:
    virtual ~CommandContext() = default;

    // What the command acts on now.
    virtual CommandTarget Target() const = 0;
    // The window's records, journal, prompt, tree and recalculation.
    virtual EditContext Edit() = 0;
    // Applies what an operation changed (the window's one refresh path).
    virtual void Apply(const EditResult& result) = 0;

    // The dialogs; no value: cancelled.
    virtual std::optional<RoundSetting> AskRounding() = 0;
    virtual std::optional<std::string> AskFormula(const std::string& current) = 0;
    virtual std::optional<std::string> AskColumnReplace(const std::string& caption) = 0;
    virtual std::optional<std::string> AskColumnWidth(int current) = 0;

    // The view's column widths (no record holds them).
    virtual int ColumnWidth(int gridColumn) const = 0;
    virtual void SetColumnWidths(const WidthChange& change) = 0;

    // The system clipboard's text, and the focused editor's own commands
    // (a locked editor only copies).
    virtual std::string ClipboardText() const = 0;
    virtual void SetClipboardText(const std::string& text) = 0;
    virtual bool EditorLocked() const = 0;
    virtual void EditorClipboard(EditorClip command) = 0;

    // What only the window itself does.
    virtual void CloseWindow() = 0;
    // Both return whether the document was written.
    virtual bool Save() = 0;
    virtual bool SaveAs() = 0;
    virtual void ToggleTree() = 0;
    virtual void ChooseFont() = 0;
};

}  // namespace tavix
