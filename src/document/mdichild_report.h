// What the frame's preview and print commands read of a document window,
// and where its keys were while the frame's preview covered it. The frame
// reaches it through the window's Parts(), so that the window's own class
// stays the view.
#pragma once

#include <QPointer>
#include <QWidget>

#include "document/reportsource.h"

namespace tavix {

class TMDIChild;

class WindowReport : public ReportSource {
public:
    explicit WindowReport(TMDIChild& window) : w_(window) {}

    const Document& ReportDocument() const override;
    void WriteRecoveryCopyNow() override;
    const TData* ReportNode() const override;
    void PreviewEntered() override;
    void PreviewLeft() override;

private:
    TMDIChild& w_;
    QPointer<QWidget> focusBefore_;
    bool editorBefore_ = false;
};

}  // namespace tavix
