// Recovery copies of the document window: every AUTOSAVE minutes a modified
// document is written to the recovery store, so that a crash costs at most
// those minutes; a save or a clean close removes the copy.
#include <QFile>
#include <QTimer>

#include "definitions/loader.h"
#include "definitions/settings.h"
#include "document/mdichild.h"
#include "document/messagebox.h"
#include "engine/recovery.h"

namespace tavix {

void TMDIChild::StartAutosave() {
    const int minutes = ctx_.Settings ? ctx_.Settings->AutosaveMinutes : 0;
    if (!ctx_.Recovery || minutes <= 0) return;
    AutosaveTimer = new QTimer(this);
    AutosaveTimer->setObjectName("AutosaveTimer");
    AutosaveTimer->setInterval(std::chrono::minutes(minutes));
    connect(AutosaveTimer, &QTimer::timeout, this, &TMDIChild::AutosaveTimerTimer);
    AutosaveTimer->start();
}

void TMDIChild::AutosaveTimerTimer() { WriteRecoveryCopy(); }

bool TMDIChild::WriteRecoveryCopy() {
    if (closed_ || !doc_.Modified || !ctx_.Recovery) return false;
    if (doc_.RecoveryId.empty()) doc_.RecoveryId = ctx_.Recovery->NewId();
    RecoveryInfo info;
    info.OriginalPath = QFile::encodeName(doc_.SavePath).toStdString();
    info.DocName = doc_.DocName.toStdString();
    info.DocKind = doc_.DocKind;
    const WriteResult w = ctx_.Recovery->Save(doc_.RecoveryId, doc_.Records, ctx_.Defs->DefaultHeader, Defs().ClassDef, info);
    if (w.ok) {
        recoveryWarned_ = false;
        return true;
    }
    // Said once: a box every few minutes would not make the folder writable.
    if (!recoveryWarned_) {
        recoveryWarned_ = true;
        ShowMessage(this,
                    QStringLiteral("'") + doc_.DocName + QStringLiteral("' の復元用コピーを保存できません。\n") +
                        QString::fromStdString(w.error),
                    MsgIcon::Warning);
    }
    return false;
}

void TMDIChild::DropRecoveryCopy() {
    if (doc_.RecoveryId.empty() || !ctx_.Recovery) return;
    ctx_.Recovery->Remove(doc_.RecoveryId);
    doc_.RecoveryId.clear();
}

}  // namespace tavix
