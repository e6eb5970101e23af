/*
 * Opens the installation in ctx.folder and reads documents on behalf of the commands.
 * LoadInstallation checks the folder, reads the settings and then starts the data module with
 * them, sending its messages to ctx.err. InstallationCatalogue builds on it for callers that need
 * just the columns and keeps a copy between calls. ReadCommandDocument works against whichever
 * catalogue its caller passes.
 */
#include <QCoreApplication>
#include <QDir>

#include <ostream>

#include "cli/installation.h"

namespace tavix::cli {

void EnsureQtApplication() {
    if (QCoreApplication::instance()) return;
    // QCoreApplication holds on to argc and argv by reference, so they have to live as long as it
    // does; hence the statics. The object is never deleted, so its destructor does not run at
    // exit.
    static int argc = 1;
    static char name[] = "tavix-cli";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

std::unique_ptr<Installation> LoadInstallation(Context& ctx, bool quiet) {
    EnsureQtApplication();
    const QString folder = QDir(QString::fromStdString(ctx.folder)).absolutePath();
    if (!HasInstallation(folder)) {
        if (!quiet)
            *ctx.err << "tavix-cli: " << ctx.folder
                     << " にインストール（TAVIX.INI とシステム・データベース）がありません\n";
        return nullptr;
    }
    auto inst = std::make_unique<Installation>();
    const QString problem = inst->Settings.ReadAtStartup(folder);
    // A settings problem is only reported; loading carries on with whatever ReadAtStartup left in
    // Settings.
    if (!problem.isEmpty() && !quiet) *ctx.err << "tavix-cli: " << problem.toStdString() << "\n";
    LoadHooks hooks;
    std::ostream* err = ctx.err;
    hooks.Messages = [err, quiet](MsgIcon, const QString& text) {
        if (!quiet) *err << text.toStdString() << "\n";
    };
    hooks.Login = EnvironmentLoginPrompt();
    if (!inst->Dm.DataModule1Init(inst->Settings, hooks)) {
        if (!quiet)
            *ctx.err << "tavix-cli: 定義を読み込めません (手順 " << static_cast<int>(inst->Dm.Report().FailedStep)
                     << "): " << inst->Dm.Report().ErrorText().toStdString() << "\n";
        return nullptr;
    }
    return inst;
}

const TClassDef* InstallationCatalogue(Context& ctx) {
    // Only the catalogue is kept: the databases are closed at once, not by a
    // static destructor running after Qt's own globals are gone.
    static TClassDef catalogue;
    static std::string cachedFolder;
    static bool cached = false;
    // One folder is cached, keyed by the text of ctx.folder. Asking for another folder overwrites
    // the same object, so pointers handed out earlier then show the new columns. Failures are not
    // cached and are tried again on the next call.
    if (cached && cachedFolder == ctx.folder) return &catalogue;
    EnsureQtApplication();
    // Tested ahead of LoadInstallation so that a folder without an installation yields null
    // silently; LoadInstallation would print an error for it.
    if (!HasInstallation(QDir(QString::fromStdString(ctx.folder)).absolutePath())) return nullptr;
    std::unique_ptr<Installation> inst = LoadInstallation(ctx);
    if (!inst) {
        *ctx.err << "tavix-cli: ファイルの見出し行の列を使います\n";
        return nullptr;
    }
    catalogue = inst->Defs().Defs.ClassDef;
    cachedFolder = ctx.folder;
    cached = true;
    return &catalogue;
}

bool ReadCommandDocument(Context& ctx, const char* command, const std::string& path, const TClassDef& catalogue,
                         Document& doc, TRecordData& header) {
    const ReadResult r = ReadDocument(path, doc, header, catalogue);
    if (!r.ok) {
        *ctx.err << command << ": " << r.error << "\n";
        return false;
    }
    if (r.firstBadLine)
        *ctx.err << command << ": 警告: " << path << " の " << r.firstBadLine << " 行目に文字として読めないバイトがあります\n";
    if (!r.warning.empty()) *ctx.err << command << ": 警告: " << r.warning << "\n";
    // Reached after warnings too, since only a failed read stops the command.
    LinkRecords(doc);
    ResolveLinks(doc);
    return true;
}

}  // namespace tavix::cli
