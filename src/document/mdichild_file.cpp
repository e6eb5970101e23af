// Saving and closing the document window.
#include <QCloseEvent>
#include <QFile>

#include "document/commands/commandtable.h"
#include "document/docnames.h"
#include "document/filedialogs.h"
#include "definitions/loader.h"
#include "document/mdichild.h"
#include "document/messagebox.h"
#include "definitions/settings.h"
#include "document/sheettree.h"
#include "engine/undo.h"
#include "reference/waitcursor.h"

namespace tavix {

namespace {


}  // namespace

bool TMDIChild::WriteTo(const QString& path) {
    WaitCursor wait;
    // With BACKUP the previous version stays beside the file as NAME.rsf.bak.
    const SafeWriteOptions options = ctx_.Settings ? ctx_.Settings->SaveOptions() : SafeWriteOptions{};
    const WriteResult w = doc_.Write(path, *ctx_.Defs, options);
    if (!w.ok) {
        // The previous file is untouched and the changes are still unsaved.
        ShowMessage(this, QString::fromStdString(w.error), MsgIcon::Error);
        return false;
    }
    disk_.Stamp(path);
    recovery_.Drop();
    // Saved, but for instance without its backup.
    if (!w.warning.empty()) ShowMessage(this, QString::fromStdString(w.warning), MsgIcon::Warning);
    return true;
}

// A recovered copy of a document that never had a name has nowhere to go but a new one.
// A file another program changed since it was read or saved is overwritten only when the user says so.
bool WindowCommands::Save() {
    w_.CommitEdits();
    OpenDocument& doc = w_.doc_;
    if (doc.SavePath.isEmpty()) return SaveAs();
    return w_.disk_.ConfirmOverwriteChanged(&w_, doc.SavePath, doc.DocName) && w_.WriteTo(doc.SavePath);
}

bool WindowCommands::SaveAs() {
    w_.CommitEdits();
    const AppContext& ctx = w_.ctx_;
    FileDialogRequest ask;
    ask.save = true;
    ask.title = QStringLiteral("ﾌｧｲﾙ名を付けて保存");
    ask.folder = ctx.Settings ? ctx.Settings->ProgramFolder : QString();
    ask.filter = DocumentFilter(DocumentFilterTail::AllFiles);
    FileDialogAnswer answer = AskFile(&w_, ask);
    if (!answer.accepted) return false;
    const QString path = WithDefaultExtension(answer.path, answer.filterIndex == 1);
    // The window takes the new name only once the file is written.
    if (!w_.WriteTo(path)) return false;
    w_.doc_.SavePath = path;
    w_.fileName_ = path;
    w_.disk_.Lock(path);
    w_.doc_.DocName = DocNameOf(path);
    w_.nav_.Outline1Change(w_.SelectedNode());
    return true;
}

void TMDIChild::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->accept();
        return;
    }
    // Text still in an editor counts as a change the question is about.
    CommitEdits();
    if (doc_.Modified) {
        const MsgAnswer a = ShowMessage(this, QStringLiteral("このまま '") + doc_.DocName + QStringLiteral("'") +
                                                  QStringLiteral(" を保存しますか？"),
                                        MsgIcon::Information, MsgButtons::YesNoCancel);
        if (a == MsgAnswer::Cancel) {
            event->ignore();
            return;
        }
        // A save that fails keeps the window open rather than lose the changes.
        if (a == MsgAnswer::Yes && !commands_.Save()) {
            event->ignore();
            return;
        }
    }
    values_.Unbind();
    if (frame_.DocumentWindowCount() <= 1) frame_.SetWindowMenuVisible(false);
    closed_ = true;
    // Another editor may open it without a warning now.
    disk_.Unlock();
    // Saved or deliberately not: either way the copy has done its work.
    recovery_.Drop();
    // The commands no longer see this window: the tool bar's document buttons go off.
    frame_.Commands().UpdateState();
    Journal().DropWindowUndo(&doc_.Records);
    event->accept();
    emit Closed(this);
}

}  // namespace tavix
