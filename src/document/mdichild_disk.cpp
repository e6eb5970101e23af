// Another editor's lock and a file changed elsewhere, said to the user.
#include "document/mdichild_disk.h"

#include <QFile>

#include "document/docnames.h"
#include "document/messagebox.h"

namespace tavix {

bool WindowDisk::TakeLock(QWidget* parent, const QString& path) {
    if (path.isEmpty()) return true;
    const LockStatus lock = ReadLock(QFile::encodeName(path).toStdString());
    // Only a lock in the Held state asks; with any other state Lock follows at once. An answer
    // other than Yes leaves before Lock, so an earlier hold stays as it was.
    if (lock.State == LockState::Held) {
        const MsgAnswer a =
            ShowMessage(parent,
                        QStringLiteral("'") + DocNameOf(path) + QStringLiteral("' は ") +
                            QString::fromStdString(LockOwnerText(lock.Owner)) +
                            QStringLiteral(" が開いています。\nこのまま開きますか？"),
                        MsgIcon::Warning, MsgButtons::YesNo);
        if (a != MsgAnswer::Yes) return false;
    }
    Lock(path);
    return true;
}

void WindowDisk::Lock(const QString& path) {
    // The old hold goes first: saved under a new name, the old file is free.
    lock_.reset();
    // Without the reset above, the new lock would be built before the old one is destroyed, and
    // for an unchanged path the two would overlap.
    if (!path.isEmpty()) lock_ = std::make_unique<DocumentLock>(QFile::encodeName(path).toStdString());
}

void WindowDisk::Stamp(const QString& path) { stamp_ = StampOf(QFile::encodeName(path).toStdString()); }

bool WindowDisk::ConfirmOverwriteChanged(QWidget* parent, const QString& path, const QString& docName) const {
    // An unchanged file is answered without a question. A Yes does not refresh the stamp, so Stamp
    // has to follow the save or the next one asks again.
    if (!ChangedOnDisk(stamp_, StampOf(QFile::encodeName(path).toStdString()))) return true;
    return ShowMessage(parent,
                       QStringLiteral("'") + docName +
                           QStringLiteral("' は他のプログラムによって変更されています。上書きしますか？"),
                       MsgIcon::Warning, MsgButtons::YesNo) == MsgAnswer::Yes;
}

}  // namespace tavix
