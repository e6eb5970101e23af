// What the frame's preview and print commands read of a document window:
// the records and the sheet selected in its tree, and the repaint after
// the frame's preview mode has ended. TMDIChild implements it.
#pragma once

namespace tavix {

struct Document;
struct TData;

class ReportSource {
public:
    virtual ~ReportSource() = default;
    virtual const Document& ReportDocument() const = 0;
    // The record of the node selected in the sheet tree; null for none.
    virtual const TData* ReportNode() const = 0;
    // The preview covered the window: on its sheet page the cell editor is
    // closed and reopened so that it repaints.
    virtual void PreviewLeft() = 0;
};

}  // namespace tavix
