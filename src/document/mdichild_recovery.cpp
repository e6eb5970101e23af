/*
 * Keeps a copy of a modified document in the recovery store. The timer made by Start calls Write,
 * which saves under an id kept in the document, so repeated copies use the same id. Drop removes
 * the copy and clears the id, and the next Write then asks for a new one. Without a store all
 * three do nothing.
 */
#include "document/mdichild_recovery.h"

#include <QFile>
#include <QTimer>
#include <QWidget>

#include "definitions/loader.h"
#include "definitions/settings.h"
#include "document/appcontext.h"
#include "document/messagebox.h"
#include "document/opendocument.h"
#include "engine/recovery.h"

namespace tavix {

void WindowRecovery::Start() {
    const int minutes = ctx_.Settings ? ctx_.Settings->AutosaveMinutes : 0;
    if (!ctx_.Recovery || minutes <= 0) return;
    auto* timer = new QTimer(&window_);
    timer->setObjectName("AutosaveTimer");
    timer->setInterval(std::chrono::minutes(minutes));
    QObject::connect(timer, &QTimer::timeout, &window_, [this] { Write(); });
    timer->start();
}

bool WindowRecovery::Write() {
    if (closed_ || !doc_.Modified || !ctx_.Recovery) return false;
    if (doc_.RecoveryId.empty()) doc_.RecoveryId = ctx_.Recovery->NewId();
    RecoveryInfo info;
    // The path is kept in the file system's own encoding, the name below as UTF-8.
    info.OriginalPath = QFile::encodeName(doc_.SavePath).toStdString();
    info.DocName = doc_.DocName.toStdString();
    info.DocKind = doc_.DocKind;
    const WriteResult w =
        ctx_.Recovery->Save(doc_.RecoveryId, doc_.Records, ctx_.Defs->DefaultHeader, ctx_.Defs->Defs.ClassDef, info);
    if (w.ok) {
        // A success arms the message again, so a later failure is reported anew.
        warned_ = false;
        return true;
    }
    // Said once: a box every few minutes would not make the folder writable.
    if (!warned_) {
        warned_ = true;
        ShowMessage(&window_,
                    QStringLiteral("'") + doc_.DocName + QStringLiteral("' の復元用コピーを保存できません。\n") +
                        QString::fromStdString(w.error),
                    MsgIcon::Warning);
    }
    return false;
}

void WindowRecovery::Drop() {
    if (doc_.RecoveryId.empty() || !ctx_.Recovery) return;
    ctx_.Recovery->Remove(doc_.RecoveryId);
    doc_.RecoveryId.clear();
}

}  // namespace tavix
