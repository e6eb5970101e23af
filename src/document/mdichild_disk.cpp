// The document window and the file on disk: the lock file that tells other
// editors the document is open here, and the question before a save would
// overwrite what another program wrote meanwhile. The rules are the engine's
// (engine/doclock.h); here they meet the user.
#include <QFile>

#include "document/docnames.h"
#include "document/mdichild.h"
#include "document/messagebox.h"

namespace tavix {

bool TMDIChild::TakeDocumentLock(const QString& path) {
    if (path.isEmpty()) return true;
    const LockStatus lock = ReadLock(QFile::encodeName(path).toStdString());
    if (lock.State == LockState::Held) {
        const MsgAnswer a =
            ShowMessage(this,
                        QStringLiteral("'") + DocNameOf(path) + QStringLiteral("' は ") +
                            QString::fromStdString(LockOwnerText(lock.Owner)) +
                            QStringLiteral(" が開いています。\nこのまま開きますか？"),
                        MsgIcon::Warning, MsgButtons::YesNo);
        if (a != MsgAnswer::Yes) return false;
    }
    LockDocument(path);
    return true;
}

void TMDIChild::LockDocument(const QString& path) {
    // The old hold goes first: saved under a new name, the old file is free.
    lock_.reset();
    if (!path.isEmpty()) lock_ = std::make_unique<DocumentLock>(QFile::encodeName(path).toStdString());
}

void TMDIChild::StampDiskFile(const QString& path) { diskStamp_ = StampOf(QFile::encodeName(path).toStdString()); }

bool TMDIChild::ConfirmOverwriteChanged() {
    if (!ChangedOnDisk(diskStamp_, StampOf(QFile::encodeName(doc_.SavePath).toStdString()))) return true;
    return ShowMessage(this,
                       QStringLiteral("'") + doc_.DocName +
                           QStringLiteral("' は他のプログラムによって変更されています。上書きしますか？"),
                       MsgIcon::Warning, MsgButtons::YesNo) == MsgAnswer::Yes;
}

}  // namespace tavix
