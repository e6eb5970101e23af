// Building a document window: its controls and their connections, then its
// document read and shown for the first time. Made for the construction
// only; what later events redo (the view tabs, the editor hidden) belongs to
// the members that handle them.
#pragma once

namespace tavix {

struct DocumentWidgets;
class TMDIChild;

class WindowBuilder {
public:
    explicit WindowBuilder(TMDIChild& window);

    // The controls, their fonts and the connections that need no document.
    void BuildControls();
    // The frame's request read into the window and shown; false: not opened
    // (refused lock, unreadable file or abandoned template parameter).
    bool FormInit();

private:
    void BuildSummaryForm();
    void BuildTitlePanel();
    void BuildEditors();
    void ConnectEditing();

    TMDIChild& w_;
    DocumentWidgets& ui_;
};

}  // namespace tavix
