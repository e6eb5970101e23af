// What the frame's preview and print commands read of the window.
#include <QApplication>
#include <QTabBar>

#include "document/mdichild.h"
#include "document/inputedit.h"
#include "document/sheetgrid.h"

namespace tavix {

const TData* TMDIChild::ReportNode() const { return SelectedSheet(); }

void TMDIChild::PreviewEntered() {
    QWidget* focus = QApplication::focusWidget();
    focusBeforePreview_ = focus && isAncestorOf(focus) ? focus : nullptr;
    editorBeforePreview_ = EditorOpen();
}

void TMDIChild::PreviewLeft() {
    const bool sheetPage = ui_.tabHead->currentIndex() == ui_.tabHead->count() - 1;
    if (sheetPage && editorBeforePreview_) {
        GridEditorMode(false);
        GridEditorMode(true);
    } else if (focusBeforePreview_ && focusBeforePreview_.data() != ui_.edtInp && focusBeforePreview_->isVisible()) {
        focusBeforePreview_->setFocus();
    } else if (sheetPage) {
        ui_.Grid->setFocus();
    }
    ui_.Grid->viewport()->update();
    focusBeforePreview_ = nullptr;
    editorBeforePreview_ = false;
    UpdateCommands();
}

}  // namespace tavix
