// What the frame's preview and print commands read of the window.
#include "document/mdichild_report.h"

#include <QApplication>
#include <QTabBar>

#include "document/inputedit.h"
#include "document/mdichild.h"
#include "document/sheetgrid.h"

namespace tavix {

const Document& WindowReport::ReportDocument() const { return w_.doc_.Records; }

void WindowReport::WriteRecoveryCopyNow() { w_.recovery_.Write(); }

const TData* WindowReport::ReportNode() const { return w_.SelectedSheet(); }

void WindowReport::PreviewEntered() {
    QWidget* focus = QApplication::focusWidget();
    // Only a widget inside this window is remembered. The QPointer turns null if it is destroyed
    // during the preview.
    focusBefore_ = focus && w_.isAncestorOf(focus) ? focus : nullptr;
    editorBefore_ = w_.EditorOpen();
}

void WindowReport::PreviewLeft() {
    const DocumentWidgets& ui = w_.ui_;
    // The sheet page is the last tab: index 3 of 4.
    const bool sheetPage = ui.tabHead->currentIndex() == ui.tabHead->count() - 1;
    if (sheetPage && editorBefore_) {
        // An editor that was open is closed and opened afresh, and takes precedence over the
        // remembered widget.
        w_.GridEditorMode(false);
        w_.GridEditorMode(true);
    } else if (focusBefore_ && focusBefore_.data() != ui.edtInp && focusBefore_->isVisible()) {
        focusBefore_->setFocus();
    } else if (sheetPage) {
        ui.Grid->setFocus();
    }
    ui.Grid->viewport()->update();
    // Both are forgotten, so nothing from this preview carries over.
    focusBefore_ = nullptr;
    editorBefore_ = false;
    w_.UpdateCommands();
}

}  // namespace tavix
