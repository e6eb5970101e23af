// Places a top-level window so that its outer frame (title bar and borders
// included) covers a given rectangle, as the window manager draws it. Qt's
// geometry is the client area's, and the frame's size is known only after the
// window manager has decorated the window, so the placement is kept until then.
#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

namespace tavix {

class FramePlacer : public QObject {
    Q_OBJECT
public:
    // Places window (before or after it is shown) and follows the frame's
    // margins as they become known.
    static FramePlacer* Place(QWidget* window, const QRect& frame);

    // Once the window is shown: waits (at most timeoutMs) until the window
    // system has shown it, so that the frame's margins are known, and places
    // it by them. What is sized to the client area afterwards gets its final size.
    static void Settle(QWidget* window, int timeoutMs = 1000);

    QRect Target() const { return target_; }
    // Still adjusting to the frame's margins (stops once the user or the
    // window manager changes the window's size or state).
    bool Following() const { return following_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FramePlacer(QWidget* window);
    void Apply(bool force);

    QWidget* window_;
    QRect target_;
    QMargins applied_;
    QSize clientSize_;
    bool following_ = false;
    bool applying_ = false;
};

// The margins the window manager's frame adds around the client area (zero
// before the window is decorated).
QMargins FrameMargins(const QWidget* window);

}  // namespace tavix
