// The hourglass while a long operation runs (loading, saving, reading a
// table, building a report): shown for the life of the object, restored
// however the scope is left. In the lowest window library, so that every
// window folder and the frame can use it.
#pragma once

#include <QGuiApplication>

namespace tavix {

class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace tavix
