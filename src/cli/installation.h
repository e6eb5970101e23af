// The installation of the program folder as tavix-cli loads it, and the
// commands that work on it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "definitions/loader.h"
#include "definitions/settings.h"
#include "engine/docfile.h"
#include "engine/record.h"

namespace tavix::cli {

struct Installation {
    TSettings Settings;
    TDM Dm;
    const TDefinitionSet& Defs() const { return Dm.Defs(); }
};

// Qt SQL loads its drivers as plugins, which needs an application object.
void EnsureQtApplication();

// Loads the installation of ctx.folder exactly as the editor does at start-up.
// Null when the folder holds none or loading failed; the reason goes to
// ctx.err unless quiet.
std::unique_ptr<Installation> LoadInstallation(Context& ctx, bool quiet = false);

// The catalogue of ctx.folder's installation for dump; null when the folder
// holds no installation (or it cannot be loaded, which is reported).
const TClassDef* InstallationCatalogue(Context& ctx);

// Reads the document at path for command (its name leads every line): false
// with the reader's error on ctx.err; otherwise its warnings there, the
// records linked into their tree and their links resolved.
bool ReadCommandDocument(Context& ctx, const char* command, const std::string& path, const TClassDef& catalogue,
                         Document& doc, TRecordData& header);

int Check(Context& ctx, const std::vector<std::string>& args);
int New(Context& ctx, const std::vector<std::string>& args);
int RecalcFile(Context& ctx, const std::vector<std::string>& args);
int Eval(Context& ctx, const std::vector<std::string>& args);
int Html(Context& ctx, const std::vector<std::string>& args);
int Print(Context& ctx, const std::vector<std::string>& args);

}  // namespace tavix::cli
