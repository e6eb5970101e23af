// What the command table's commands act through in a document window: the
// target read off the widgets, the records to change, the dialogs they ask
// and the few things only the window does; also the rows the table reference
// window inserts, a command from outside as well. The window hands this to
// the table and the frame instead of itself, so that its own class stays the view.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QFont>

#include "document/commands/commandcontext.h"
#include "engine/editcontext.h"
#include "reference/referencetarget.h"

class QKeyEvent;

namespace tavix {

class TMDIChild;

class WindowCommands : public CommandContext, public ReferenceTarget {
public:
    explicit WindowCommands(TMDIChild& window) : w_(window) {}

    CommandTarget Target() const override;
    EditContext Edit() override;
    void Apply(const EditResult& result) override;
    std::optional<RoundSetting> AskRounding() override;
    std::optional<std::string> AskFormula(const std::string& current) override;
    std::optional<std::string> AskColumnReplace(const std::string& caption) override;
    std::optional<std::string> AskColumnWidth(int current) override;
    int ColumnWidth(int gridColumn) const override;
    void SetColumnWidths(const WidthChange& change) override;
    std::string ClipboardText() const override;
    void SetClipboardText(const std::string& text) override;
    bool EditorLocked() const override;
    void EditorClipboard(EditorClip command) override;
    void CloseWindow() override;
    bool Save() override;
    bool SaveAs() override;
    void ToggleTree() override;
    void ChooseFont() override;

    // The table reference window's records appended to the sheet shown
    // (mdichild_reference.cpp).
    EditResult InsertReferenceRows(const std::vector<MasterRecord>& records) override;

    // The row template a new row gets when none is named: the first of the view's.
    int DefaultRowTemplate() const;
    // A clipboard key of the grid or an editor (Ctrl+C, Ctrl+Insert,
    // Shift+Insert, ...) runs its command; true when it was one.
    bool ClipboardKey(QKeyEvent* key);

    // The font dialog; tests answer it. No value: cancelled.
    using FontDialogHandler = std::function<std::optional<QFont>(const QFont& initial)>;
    static FontDialogHandler SetFontDialogHandler(FontDialogHandler handler);

private:
    TMDIChild& w_;
    std::unique_ptr<ParameterPrompt> noPrompt_;  // without an application prompt
};

}  // namespace tavix
