#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli/cli.h"

namespace {

std::string Fixture(const std::string& name) { return std::string(TAVIX_CLI_FIXTURES) + "/" + name; }

std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// Columns come from the file's own header; records in file order, the orphan left out.
TEST(Dump, ColumnsFromTheFileHeader) {
    std::string error;
    EXPECT_EQ(tavix::cli::DumpText(Fixture("small.rsf"), nullptr, false, &error), Text(Fixture("small.dump")));
    EXPECT_EQ(error, "");
}

TEST(Dump, FormattedShowsDisplayFormats) {
    std::string error;
    EXPECT_EQ(tavix::cli::DumpText(Fixture("small.rsf"), nullptr, true, &error),
              Text(Fixture("small.formatted.dump")));
}

TEST(Dump, ErrorsReachTheCaller) {
    tavix::cli::Context ctx;
    std::ostringstream out, err;
    ctx.out = &out;
    ctx.err = &err;
    EXPECT_EQ(tavix::cli::Dump(ctx, {"/nonexistent.rsf"}), 1);
    EXPECT_NE(err.str().find("/nonexistent.rsf"), std::string::npos);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(tavix::cli::Dump(ctx, {}), 64);
}
