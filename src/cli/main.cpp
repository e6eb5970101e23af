/*
 * Turns the command line into one call of a command function. main fills a Context with the
 * standard streams, moves a leading --folder DIR into it, and looks up the next word in Commands.
 * The words after the command name go to that function, and its return value becomes the exit
 * status. Usage prints from the same table, so a new entry is both runnable and listed. Calls that
 * name no known command end with 64.
 */
#include <cstring>
#include <iostream>

#include <unistd.h>

#include "cli/cli.h"
#include "cli/installation.h"

namespace {

using tavix::cli::CommandEntry;

const CommandEntry Commands[] = {
    {"dump", "dump FILE [--formatted]", tavix::cli::Dump},
    {"check", "check [DOC]...", tavix::cli::Check},
    {"new", "new OUT [--template FILE] [--param NAME=VALUE]...", tavix::cli::New},
    {"recalc", "recalc IN [-o OUT]", tavix::cli::RecalcFile},
    {"eval", "eval [--row NAME=VALUE]... FORMULA", tavix::cli::Eval},
    {"html", "html DOC [-o OUT] [--view NAME]", tavix::cli::Html},
    {"print", "print DOC... --template T [--tree N] [--format pdf|xlsx] -o OUT.pdf|OUT.xlsx|FOLDER", tavix::cli::Print},
};

void Usage(std::ostream& os) {
    os << "使い方: tavix-cli [--folder DIR] COMMAND ...\n";
    for (const CommandEntry& c : Commands) os << "  tavix-cli " << c.usage << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    tavix::cli::Context ctx;
    ctx.out = &std::cout;
    ctx.err = &std::cerr;
    ctx.in = &std::cin;
    ctx.progress = isatty(STDERR_FILENO) == 1;
    ctx.installationCatalogue = tavix::cli::InstallationCatalogue;
    ctx.leaveDocumentsToExit = true;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--folder") {
        std::cerr << "tavix-cli: --folder の後にプログラム・フォルダーを指定してください\n";
        Usage(std::cerr);
        return 64;
    }
    // Must run before the lookup: it drops both words so that args[0] is the command. "--folder D
    // check a" leaves "check a", and the command receives just "a".
    if (args.size() >= 2 && args[0] == "--folder") {
        ctx.folder = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        Usage(args.empty() ? std::cerr : std::cout);
        return args.empty() ? 64 : 0;
    }
    for (const CommandEntry& c : Commands) {
        if (args[0] == c.name) {
            std::vector<std::string> rest(args.begin() + 1, args.end());
            return c.run(ctx, rest);
        }
    }
    std::cerr << "tavix-cli: 不明なコマンドです: " << args[0] << "\n";
    Usage(std::cerr);
    return 64;
}
