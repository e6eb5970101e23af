// The "書式(&O)" menu, its tool-bar twins and the grid's column menu: each
// takes what the focus and the grid selection make the target, calls one
// engine operation (with its dialog) and applies what it returns. They never
// close an open cell editor: with the editor focused they reach nothing.
#include "document/commands/commandcontext.h"
#include "document/commands/windowcommands.h"
#include "engine/formatops.h"

namespace tavix::commands {

void DecimalsUp(CommandContext& c) { c.Apply(StepDecimals(c.Edit(), c.Target(), true)); }
void DecimalsDown(CommandContext& c) { c.Apply(StepDecimals(c.Edit(), c.Target(), false)); }
void AlignLeft(CommandContext& c) { c.Apply(AlignChange(c.Edit(), c.Target(), "0")); }
void AlignCenter(CommandContext& c) { c.Apply(AlignChange(c.Edit(), c.Target(), "2")); }
void AlignRight(CommandContext& c) { c.Apply(AlignChange(c.Edit(), c.Target(), "1")); }

void Rounding(CommandContext& c) {
    c.Apply(RoundChange(c.Edit(), c.Target(), [&c] { return c.AskRounding(); }));
}

void Formula(CommandContext& c) {
    c.Apply(FormulaCommand(c.Edit(), c.Target(), [&c](const std::string& current) { return c.AskFormula(current); }));
}

void ColumnReplace(CommandContext& c) {
    c.Apply(ReplaceColumnCommand(c.Edit(), c.Target(),
                                 [&c](const std::string& caption) { return c.AskColumnReplace(caption); }));
}

void ColumnWidth(CommandContext& c) {
    const CommandTarget t = c.Target();
    c.SetColumnWidths(
        ColumnWidthCommand(t, c.ColumnWidth(t.Left), [&c](int current) { return c.AskColumnWidth(current); }));
}

void HideColumn(CommandContext& c) { c.SetColumnWidths(HideColumnsCommand(c.Target())); }

}  // namespace tavix::commands
