// What a document window needs of the frame that holds it. The frame
// implements it; tests may use a stand-in.
#pragma once

#include <QString>
#include <QSize>
#include <QStringList>

class QMenu;
class QWidget;

namespace tavix {

class DocumentWindow;
class StatusPanels;
struct Document;
class TMDIChild;

// The frame's request that the next document window takes over while it is created.
struct DocumentRequest {
    QString RequestFile;
    int RequestKind = 0;  // 1 template (.rst)
    QString RequestTemplate;
    bool RequestNew = false;
};

// The toolbar buttons a document window enables on activation, and the
// ones it disables on closing.
QStringList DocumentButtonsOnActivate();
QStringList DocumentButtonsOnClose();

class DocumentFrame {
public:
    virtual ~DocumentFrame() = default;
    virtual const DocumentRequest& Request() const = 0;
    virtual void SetButtonEnabled(const QString& name, bool enabled) = 0;
    virtual bool ButtonEnabled(const QString& name) const = 0;
    virtual void SetButtonChecked(const QString& name, bool checked) = 0;
    virtual StatusPanels* Panels() = 0;
    virtual void SetWindowMenuVisible(bool visible) = 0;
    virtual bool ToolBarVisible() const = 0;
    virtual bool StatusBarVisible() const = 0;
    virtual void SetToolBarVisible(bool visible) = 0;
    virtual void SetStatusBarVisible(bool visible) = 0;
    // Size of the area document windows live in.
    virtual QSize ClientSize() const = 0;
    virtual int DocumentWindowCount() const = 0;
    // The frame's new, open and close commands, for the window's own menus.
    virtual void NewChild() = 0;
    virtual void OpenChild() = 0;
    virtual void CloseFrame() = 0;
    // The document window's menus changed (activation, closing): rebuild the menu bar.
    virtual void MenusChanged() = 0;
    // Brings the window holding doc to the front (top of the window order,
    // size and position unchanged) and returns it; null when none holds it.
    virtual DocumentWindow* BringDocumentToFront(const Document* doc) {
        (void)doc;
        return nullptr;
    }
};

}  // namespace tavix
