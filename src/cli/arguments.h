// The words after a command name for the commands that take one operand
// (the document) and options that each take a value ("-o OUT").
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"

namespace tavix::cli {

struct CommandArguments {
    std::string Operand;
    std::map<std::string, std::string, std::less<>> Values;  // the options given; the last of a repeated one

    bool Has(std::string_view option) const { return Values.find(option) != Values.end(); }
    // The option's value; empty when it was not given.
    std::string Value(std::string_view option) const {
        auto it = Values.find(option);
        return it == Values.end() ? std::string() : it->second;
    }
};

// Reads args: any of options followed by its value, and one operand. False,
// with usage written to ctx.err, when an option has no value, a second
// operand follows or the operand is missing (the command then exits with 64).
bool ReadArguments(Context& ctx, const std::vector<std::string>& args, const char* usage,
                   std::initializer_list<std::string_view> options, CommandArguments& out);

}  // namespace tavix::cli
