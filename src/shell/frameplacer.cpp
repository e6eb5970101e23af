/*
 * Keeps a window's outer frame on a target rectangle by subtracting the frame's margins from it
 * and resizing the client area to the rest. Place stores the target and applies it at once; the
 * event filter applies it again as later events reveal new margins, until a foreign size or a
 * state change ends the following.
 */
#include "shell/frameplacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWindow>
#include <QWidget>

namespace tavix {

QMargins FrameMargins(const QWidget* window) {
    const QRect f = window->frameGeometry();
    const QRect g = window->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

FramePlacer::FramePlacer(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("FramePlacer"));
    window->installEventFilter(this);
}

// A window has one placer, found by its object name; a second call gives it a new target and
// resumes following, so two filters do not compete.
FramePlacer* FramePlacer::Place(QWidget* window, const QRect& frame) {
    auto* placer = window->findChild<FramePlacer*>(QStringLiteral("FramePlacer"), Qt::FindDirectChildrenOnly);
    if (!placer) placer = new FramePlacer(window);
    placer->target_ = frame;
    placer->following_ = true;
    placer->Apply(true);
    return placer;
}

void FramePlacer::Settle(QWidget* window, int timeoutMs) {
    auto* placer = window->findChild<FramePlacer*>(QStringLiteral("FramePlacer"), Qt::FindDirectChildrenOnly);
    if (!placer || !window->isVisible() || !window->windowHandle()) return;
    QElapsedTimer clock;
    clock.start();
    while (!window->windowHandle()->isExposed() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Following is tested again because the events just processed may have ended it.
    if (placer->following_) placer->Apply(false);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Unchanged margins end the work here unless force is set. A target of 800 x 600 with margins 8,
// 31, 8, 8 gives a client area of 784 x 561.
void FramePlacer::Apply(bool force) {
    const QMargins m = FrameMargins(window_);
    if (!force && m == applied_) return;
    applied_ = m;
    clientSize_ = target_.size().shrunkBy(m);
    // Resize and move can deliver their events before returning; the flag keeps the filter from
    // taking them for outside changes.
    applying_ = true;
    window_->resize(clientSize_);
    // A move of a top-level window places its frame, not its client area.
    window_->move(target_.topLeft());
    applying_ = false;
}

bool FramePlacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || !following_ || applying_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::WindowStateChange:
        following_ = false;
        break;
    case QEvent::Resize:
        // A size we did not set: the user's or the window manager's word now holds.
        if (window_->size() != clientSize_) {
            following_ = false;
            break;
        }
        Apply(false);
        break;
    case QEvent::Move:
    case QEvent::Show:
        Apply(false);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tavix
