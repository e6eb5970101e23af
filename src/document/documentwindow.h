// What the frame needs of a document window. TMDIChild implements it; the
// frame's tests use a stand-in.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QMenu;

namespace tavix {

struct AppContext;
struct CommandRow;
struct CommandState;
struct Document;
struct EditResult;
class ReferenceTarget;
class ReportSource;
class SearchWindow;

// What the frame's search dialogs, reports and reference window reach of a
// document window, each null where the window offers none.
struct WindowParts {
    SearchWindow* Search = nullptr;
    ReportSource* Report = nullptr;
    ReferenceTarget* Reference = nullptr;
};

class DocumentWindow : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The path the window was created for; the frame opens no path twice.
    virtual QString FileName() const = 0;
    // The window's menus that take the place of the frame's group-5 menus.
    virtual QList<QMenu*> MergeMenus() const = 0;
    // The editor that gets the focus back when a click closes a field's
    // drop-down list: the summary form's editor on the summary page, else
    // the grid's cell editor. Null when the window has none.
    virtual QWidget* DropDownReturnEditor() const = 0;
    // Runs a document command of the command table in this window.
    virtual void RunCommand(const CommandRow& row, int tag) = 0;
    // Fills in what the enabled rules need to know of this window.
    virtual void DescribeState(CommandState& state) const { (void)state; }
    // Activation by the frame (the window became the active MDI child).
    virtual void FormActivate() = 0;
    // Whether doc is the document this window holds (undo entries name it).
    virtual bool HoldsDocument(const Document* doc) const {
        (void)doc;
        return false;
    }
    // True from the moment a close was accepted: commands no longer see it.
    virtual bool Closing() const { return false; }
    // What the window reads from the application (the journal, the
    // definitions); null for a window without records.
    virtual const AppContext* Application() const { return nullptr; }
    // The window's one refresh path for what an operation changed in its records.
    virtual void ApplyResult(const EditResult& result) { (void)result; }
    // The window's parts the frame's dialogs and commands reach.
    virtual WindowParts Parts() { return {}; }
    // An open cell editor commits and closes; the grid keeps the keys.
    virtual void CloseCellEditor() {}

signals:
    // Emitted when the window has really closed (not when the close was cancelled).
    void Closed(tavix::DocumentWindow* window);
};

}  // namespace tavix
