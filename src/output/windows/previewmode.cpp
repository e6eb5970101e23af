/*
 * Swaps a report preview into a main window and puts the former contents back afterwards. Enter
 * stores what it hides and connects the preview's closed signal to Leave, which undoes the steps;
 * preview_ is set only between the two.
 */
#include "output/windows/previewmode.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "output/windows/reportpreview.h"

namespace tavix {

TPreviewMode::TPreviewMode(QMainWindow* frame, std::function<bool()> toolBarShown, std::function<void()> left)
    : QObject(frame), frame_(frame), toolBarShown_(std::move(toolBarShown)), left_(std::move(left)) {}

void TPreviewMode::Enter(TReportPreview* preview) {
    if (!preview || preview_) return;
    preview_ = preview;
    toolBars_.clear();
    for (QToolBar* t : frame_->findChildren<QToolBar*>()) {
        toolBars_.emplace_back(t);
        t->hide();
    }
    if (frame_->statusBar()) frame_->statusBar()->hide();
    if (QWidget* menu = frame_->menuWidget()) {
        menu->hide();
        menu->setEnabled(false);  // its shortcuts are not the preview's
    }
    // Taken out rather than just replaced, because setCentralWidget deletes the widget it
    // replaces.
    central_ = frame_->takeCentralWidget();
    if (central_) central_->hide();
    frame_->setCentralWidget(preview);
    preview->show();
    connect(preview, &TReportPreview::closed, this, &TPreviewMode::Leave);
    QApplication::processEvents();
}

void TPreviewMode::Leave() {
    if (!preview_) return;
    TReportPreview* preview = preview_;
    // Cleared first, so that a repeated closed signal returns at once and Active() is already
    // false when left_ runs.
    preview_ = nullptr;
    frame_->takeCentralWidget();
    preview->hide();
    // Deletion is deferred because this runs inside the preview's own signal.
    preview->deleteLater();
    if (central_) {
        frame_->setCentralWidget(central_);
        central_->show();
    }
    if (QWidget* menu = frame_->menuWidget()) {
        menu->setEnabled(true);
        menu->show();
    }
    frame_->statusBar()->show();
    const bool tools = toolBarShown_ ? toolBarShown_() : true;
    for (const QPointer<QToolBar>& t : toolBars_)
        if (t) t->setVisible(tools);
    toolBars_.clear();
    if (left_) left_();
}

}  // namespace tavix
