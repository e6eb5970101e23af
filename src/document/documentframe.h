// What a document window needs of the frame that holds it. The frame
// implements it; tests may use a stand-in.
#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace tavix {

class CommandTable;
class DocumentWindow;
class StatusPanels;
struct Document;

// The frame's request that the next document window takes over while it is created.
struct DocumentRequest {
    QString RequestFile;
    int RequestKind = 0;  // 1 template (.rst)
    QString RequestTemplate;
    bool RequestNew = false;
    // A recovery copy to read the records from instead: the window is named
    // and saves as RequestFile, opens modified and continues the copy of
    // that id.
    QString RequestReadFrom;
    QString RequestRecoveryId;
};

class DocumentFrame {
public:
    virtual ~DocumentFrame() = default;
    virtual const DocumentRequest& Request() const = 0;
    // The commands: one action each, shared by every menu and the tool bar.
    virtual CommandTable& Commands() = 0;
    // The window the commands act on; null when none is active.
    virtual DocumentWindow* ActiveDocumentWindow() const = 0;
    // The open window holding doc; null when none does.
    virtual DocumentWindow* WindowOf(const Document* doc) const = 0;
    virtual StatusPanels* Panels() = 0;
    virtual void SetWindowMenuVisible(bool visible) = 0;
    virtual bool ToolBarVisible() const = 0;
    virtual bool StatusBarVisible() const = 0;
    virtual void SetToolBarVisible(bool visible) = 0;
    virtual void SetStatusBarVisible(bool visible) = 0;
    // Size of the area document windows live in.
    virtual QSize ClientSize() const = 0;
    virtual int DocumentWindowCount() const = 0;
    // The frame's own commands.
    virtual void NewChild() = 0;
    virtual void OpenChild() = 0;
    virtual void CloseFrame() = 0;
    virtual void TileWindows() {}
    virtual void CascadeWindows() {}
    virtual void ShowHelp() {}
    virtual void ShowHomePage() {}
    virtual void ShowAbout() {}
    // The document window's menus changed (activation, closing): rebuild the menu bar.
    virtual void MenusChanged() = 0;
    // Brings the window holding doc to the front (top of the window order,
    // size and position unchanged) and returns it; null when none holds it.
    virtual DocumentWindow* BringDocumentToFront(const Document* doc) {
        (void)doc;
        return nullptr;
    }
    // The field drop-down list a window opened (null: none), for the frame's
    // outside-press hook.
    virtual void SetDropDownList(QWidget* list) { (void)list; }
    // Whether the table reference window is there to show.
    virtual bool HasReferenceWindow() const { return false; }
    // Whether the data module is there for the settings dialogs (options,
    // column sets, data source, user information).
    virtual bool HasDataModule() const { return false; }
    // Whether the frame is in preview mode (its menus and bars away).
    virtual bool InPreviewMode() const { return false; }
};

// Undo (redo: false) or redo of the journal's newest group, in whichever of
// the frame's windows it belongs to: the window of its newest entry comes to
// the front first, as the user sees where the change is taken back.
void ReplayJournal(DocumentFrame& frame, bool redo);

}  // namespace tavix
