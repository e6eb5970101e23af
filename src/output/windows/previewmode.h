// The frame's preview mode on a QMainWindow: entering hides the tool bars and
// the status bar, takes the menu bar away and shows the preview in place of
// the central widget; the preview's closed() brings everything back (the
// tool bars as the frame says they should be) and deletes the preview.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QMainWindow;
class QToolBar;
class QWidget;

namespace tavix {

class TReportPreview;

class TPreviewMode : public QObject {
    Q_OBJECT
public:
    // toolBarShown: whether the tool bars come back (the "ツール バー(&T)"
    // check mark); left: run after the mode has been left (the active
    // document window repaints its sheet page there).
    TPreviewMode(QMainWindow* frame, std::function<bool()> toolBarShown = {}, std::function<void()> left = {});

    // For StartReportPreview's enterPreviewMode.
    void Enter(TReportPreview* preview);
    bool Active() const { return preview_ != nullptr; }
    TReportPreview* Preview() const { return preview_; }

private:
    void Leave();

    QMainWindow* frame_;
    std::function<bool()> toolBarShown_;
    std::function<void()> left_;
    QPointer<TReportPreview> preview_;
    QPointer<QWidget> central_;
    std::vector<QPointer<QToolBar>> toolBars_;
};

}  // namespace tavix
