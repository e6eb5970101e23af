// Cut, copy and paste: the focused editor's own, or, with the grid focused,
// the rows and cells of the grid's selection as tab-separated text on the
// system clipboard (plain text).
#include "document/commands/commandcontext.h"
#include "document/commands/windowcommands.h"
#include "engine/clipboardtext.h"
#include "engine/paste.h"

namespace tavix::commands {

void Copy(CommandContext& c) {
    const CommandTarget t = c.Target();
    switch (CopyRoute(t.Focus)) {
    case ClipRoute::Editor: c.EditorClipboard(EditorClip::Copy); return;
    case ClipRoute::Grid:
        if (t.Sheet) c.SetClipboardText(CopyText(t));
        return;
    default: return;
    }
}

void Cut(CommandContext& c) {
    const CommandTarget t = c.Target();
    const ClipRoute route = CopyRoute(t.Focus);
    if (route == ClipRoute::Editor) {
        // A locked field is only copied.
        c.EditorClipboard(c.EditorLocked() ? EditorClip::Copy : EditorClip::Cut);
        return;
    }
    if (route != ClipRoute::Grid || !t.Sheet) return;
    const CutResult r = tavix::Cut(c.Edit(), t);
    c.SetClipboardText(r.Text);
    c.Apply(r.Edit);
}

void Paste(CommandContext& c) {
    const CommandTarget t = c.Target();
    if (CopyRoute(t.Focus) == ClipRoute::Off) return;
    const std::string text = c.ClipboardText();
    const ClipRoute route = PasteRoute(t.Focus, text);
    if (route == ClipRoute::Grid) {
        c.Apply(tavix::Paste(c.Edit(), t, text));
        return;
    }
    if (c.EditorLocked()) return;  // a locked field takes nothing
    if (route == ClipRoute::Editor) c.EditorClipboard(EditorClip::Paste);
    c.Apply(EditorPasted(c.Edit(), t.Sheet, t.Focus != FocusRole::CellEditor));
}

}  // namespace tavix::commands
