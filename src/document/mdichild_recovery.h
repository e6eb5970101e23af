// Recovery copies of the document window: every AUTOSAVE minutes a modified
// document is written to the recovery store, so that a crash costs at most
// those minutes; a save or a clean close removes the copy.
#pragma once

class QTimer;
class QWidget;

namespace tavix {

struct AppContext;
class OpenDocument;

class WindowRecovery {
public:
    // window parents the timer and the message; closed is the window's own
    // flag: a closed window writes nothing.
    WindowRecovery(QWidget& window, const AppContext& context, OpenDocument& doc, const bool& closed)
        : window_(window), ctx_(context), doc_(doc), closed_(closed) {}

    // The autosave timer ("AutosaveTimer"), when there is a store and AUTOSAVE is not 0.
    void Start();
    // A modified document is written under the window's id (made at its
    // first copy); false when nothing was written (unmodified, no store, or
    // the write failed: said once).
    bool Write();
    // A clean close or a save: the window's copy is no longer needed.
    void Drop();

private:
    QWidget& window_;
    const AppContext& ctx_;
    OpenDocument& doc_;
    const bool& closed_;
    bool warned_ = false;  // a failed copy was reported (once, until one succeeds)
};

}  // namespace tavix
