// The document window and the file on disk: the window's hold on the
// document's lock file and the file's stamp as read or last saved. The rules
// are the engine's (engine/doclock.h); here they meet the user.
#pragma once

#include <memory>

#include <QString>

#include "engine/doclock.h"

class QWidget;

namespace tavix {

class WindowDisk {
public:
    // Before the document is read, another editor's lock is said and the
    // user chooses whether to open anyway (false: not opened); the window
    // then holds the lock where it can.
    bool TakeLock(QWidget* parent, const QString& path);
    // The hold moves to path (empty: none).
    void Lock(const QString& path);
    // Another editor may open it without a warning now.
    void Unlock() { lock_.reset(); }
    void Stamp(const QString& path);
    // A save over a file changed since it was stamped asks first (false: not saved).
    bool ConfirmOverwriteChanged(QWidget* parent, const QString& path, const QString& docName) const;

private:
    FileStamp stamp_;
    std::unique_ptr<DocumentLock> lock_;
};

}  // namespace tavix
