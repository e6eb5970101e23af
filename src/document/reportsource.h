// What the frame's preview and print commands read of a document window:
// the records and the sheet selected in its tree, and the repaint after
// the frame's preview mode has ended. The document window's WindowReport
// implements it.
#pragma once

namespace tavix {

struct Document;
struct TData;

class ReportSource {
public:
    virtual ~ReportSource() = default;
    virtual const Document& ReportDocument() const = 0;
    // Something that could end the program is coming (a report is built):
    // a modified document's recovery copy is written now.
    virtual void WriteRecoveryCopyNow() = 0;
    // The record of the node selected in the sheet tree; null for none.
    virtual const TData* ReportNode() const = 0;
    // The frame's preview mode is about to cover the window, which loses the
    // focus (an open cell editor commits and closes on it).
    virtual void PreviewEntered() = 0;
    // It has ended: a cell editor open before is opened again on its cell
    // (closed and reopened, so that it repaints), else the focus goes back
    // where it was.
    virtual void PreviewLeft() = 0;
};

}  // namespace tavix
