#include "shell/startup.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>

#include "definitions/loader.h"
#include "definitions/settings.h"
#include "engine/recovery.h"
#include "shell/recoverydialog.h"
#include "shell/logindialog.h"
#include "shell/mdiform.h"
#include "document/messagebox.h"
#include "shell/splash.h"

namespace tavix {

void SubstituteFonts() {
    // Qt looks substitutes up by family name, so the Japanese and the Latin spelling need an entry
    // each. Fixed-pitch fonts map to the fixed-pitch IPAGothic, the "P" ones to the proportional
    // IPAPGothic.
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"));
}

bool StartUp(TMDIForm& frame, TDM& dataModule, TSettings& settings, const QString& programFolder) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Made before the settings are read, so its first branding is provisional; the ShowSplash hook
    // applies it again before the window is shown.
    TStart splash(settings);
    if (QScreen* screen = QGuiApplication::primaryScreen()) frame.PlaceOnScreen(screen->geometry().size());

    const QString settingsProblem = settings.ReadAtStartup(programFolder);
    if (!settingsProblem.isEmpty()) ShowMessage(&frame, settingsProblem, MsgIcon::Warning);

    LoadHooks hooks;
    // The loading calls this right after it read the branding file.
    hooks.ShowSplash = [&splash, &frame, &settings] {
        frame.ApplyBranding();
        splash.ApplyBranding(settings);
        splash.ShowNow();
    };
    hooks.Messages = [&frame](MsgIcon icon, const QString& text) {
        ShowMessage(&frame, text, icon);
    };
    hooks.Login = [&frame](const QString& connect, const QString& error, TLogin& login) {
        return AskLogin(&frame, connect, error, login);
    };
    const bool ok = dataModule.DataModule1Init(settings, hooks);
    // The splash window stays on top of others, so it goes before the closing messages, and the
    // wait cursor with it. The restore pairs with the set at the beginning, because Qt stacks
    // override cursors.
    splash.close();
    QGuiApplication::restoreOverrideCursor();

    const TDefinitionSet& defs = dataModule.Defs();
    QStringList rowKinds, sheetKinds;
    for (const TDataDef& d : defs.Defs.RowDefs) rowKinds << QString::fromStdString(d.Title);
    for (const TDataDef& d : defs.Defs.SheetDefs) sheetKinds << QString::fromStdString(d.Title);
    // Done even when loading stopped: the menus then get whatever definitions there are.
    frame.FillKindMenus(rowKinds, sheetKinds);
    if (settings.IsBranded()) {
        frame.ApplyBranding();
        // Set ahead of the warnings and the error below, which are shown through the same message
        // box code.
        SetMessageCaption(settings.ProductName);
    }
    if (!dataModule.Report().Warnings.isEmpty())
        ShowMessage(&frame, dataModule.Report().Warnings.join('\n'), MsgIcon::Warning);
    if (!ok) ShowMessage(&frame, dataModule.Report().ErrorText(), MsgIcon::Error);
    return ok;
}

bool PrepareRecovery(TMDIForm& frame, RecoveryStore& store, const TSettings& settings) {
    std::string problem;
    if (store.Prepare(&problem)) return true;
    if (settings.AutosaveMinutes > 0) ShowMessage(&frame, QString::fromStdString(problem), MsgIcon::Warning);
    return false;
}

int RestoreRecoveryCopies(TMDIForm& frame, RecoveryStore& store) {
    int opened = 0;
    // The dialog has closed before the first pass; the loop runs over the list it returned.
    for (const RecoveryEntry& e : OfferRecoveryCopies(store, &frame)) {
        // This session takes the copy over first: should the window not
        // open, the copy is still there to be offered at the next start.
        const std::string id = store.Adopt(e);
        DocumentRequest request;
        // Paths are bytes in the file system's encoding, hence decodeName. The original path is
        // empty for a document never saved, and the content is read from the adopted copy, not
        // from this file.
        request.RequestFile = QFile::decodeName(QByteArray::fromStdString(e.Info.OriginalPath));
        request.RequestKind = e.Info.DocKind == 1 ? 1 : 0;
        request.RequestReadFrom = QFile::decodeName(QByteArray::fromStdString(store.CopyPathOf(id)));
        request.RequestRecoveryId = QString::fromStdString(id);
        // A request the frame turns down is not counted, and the loop goes on with the next copy.
        if (frame.OpenRequest(request)) ++opened;
    }
    return opened;
}

}  // namespace tavix
