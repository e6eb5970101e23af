// The commands of the document window as free functions over the window's
// CommandContext: each reads the target, calls one engine operation and
// applies what it returns. The command rows run them; a tag is the kind
// (row or sheet template) or the shared row's Seq a menu item stands for.
#pragma once

namespace tavix {

class CommandContext;

namespace commands {

// File and view.
void Close(CommandContext& c);
void Save(CommandContext& c);
void SaveAs(CommandContext& c);
void Tree(CommandContext& c);
void Font(CommandContext& c);

// Clipboard: the focused editor's own, or the grid's selection.
void Cut(CommandContext& c);
void Copy(CommandContext& c);
void Paste(CommandContext& c);

// Rows and sheets.
void RowInsert(CommandContext& c, int rowTemplate);
void ShareInsert(CommandContext& c, int sharedSeq);
void RowDelete(CommandContext& c);
void SheetCreate(CommandContext& c, int sheetTemplate);
void SheetChange(CommandContext& c, int sheetTemplate);
void SheetDelete(CommandContext& c);
void UpperSheet(CommandContext& c);
void LowerSheet(CommandContext& c);

// Format and the grid's column menu.
void DecimalsUp(CommandContext& c);
void DecimalsDown(CommandContext& c);
void AlignLeft(CommandContext& c);
void AlignCenter(CommandContext& c);
void AlignRight(CommandContext& c);
void Rounding(CommandContext& c);
void Formula(CommandContext& c);
void ColumnReplace(CommandContext& c);
void ColumnWidth(CommandContext& c);
void HideColumn(CommandContext& c);

}  // namespace commands
}  // namespace tavix
