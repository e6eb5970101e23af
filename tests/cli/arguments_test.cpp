// The operand and option values of html and recalc, and their refusals.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/arguments.h"

namespace tavix::cli {
namespace {

// Runs ReadArguments on each row with -o and --view as the only options. The four refusals are no
// arguments, an option but no operand, an option at the end without its value, and a second
// operand.
TEST(CliArguments, OneOperandAndAValueForEveryOption) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string operand, out, view;
    };
    const std::vector<Case> cases = {
        {{"a.rsf"}, true, "a.rsf", "", ""},
        {{"-o", "b.html", "a.rsf", "--view", "標準"}, true, "a.rsf", "b.html", "標準"},
        {{"a.rsf", "-o", "b", "-o", "c"}, true, "a.rsf", "c", ""},       // the last one counts
        {{"a.rsf", "-o", "--view"}, true, "a.rsf", "--view", ""},        // a value is a value
        {{}, false, "", "", ""},
        {{"-o", "b.html"}, false, "", "", ""},
        {{"a.rsf", "-o"}, false, "", "", ""},
        {{"a.rsf", "b.rsf"}, false, "", "", ""},
    };
    for (const Case& c : cases) {
        std::ostringstream err;
        Context ctx;
        ctx.err = &err;
        CommandArguments a;
        EXPECT_EQ(ReadArguments(ctx, c.args, "使い方\n", {"-o", "--view"}, a), c.ok) << testing::PrintToString(c.args);
        // A refusal prints the usage text and nothing else; an accepted line prints nothing.
        EXPECT_EQ(err.str(), c.ok ? "" : "使い方\n");
        if (!c.ok) continue;
        EXPECT_EQ(a.Operand, c.operand);
        EXPECT_EQ(a.Value("-o"), c.out);
        EXPECT_EQ(a.Value("--view"), c.view);
        // Works because no row gives --view an empty value: view is empty exactly when the option
        // is absent.
        EXPECT_EQ(a.Has("--view"), !c.view.empty());
    }
}

}  // namespace
}  // namespace tavix::cli
