#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include <unistd.h>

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

// The dump is UTF-8 whatever the file held: an undecodable byte is U+FFFD
// and named in the warning; a private-use character is itself.
TEST(Dump, UndecodableBytesAreReplacementCharacters) {
    const std::string path = ::testing::TempDir() + "/tavix-dump-bytes-" + std::to_string(getpid()) + ".rsf";
    {
        std::ofstream out(path, std::ios::binary);
        out << "\xEF\xBB\xBFHEADER\tDATA\tSEQ\tPARENTSEQ\tSERIAL\tITEM\r\n"
            << "1\t0\t1\t0\t1\ta\xFF" "b\xEF\x9E\x81\r\n";
    }
    std::string error;
    const std::string text = tavix::cli::DumpText(path, nullptr, false, &error);
    std::remove(path.c_str());
    EXPECT_EQ(text, "0\t0\t1\t1\tITEM=a\uFFFD" "b\uF781\n");
    EXPECT_NE(error.find("2 行目"), std::string::npos) << error;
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

// A chain 100,000 breakdowns deep: every line carries its depth (counting
// each record's owners one by one used to make this quadratic).
TEST(Dump, DeepDocumentDepths) {
    const std::string path = ::testing::TempDir() + "/tavix-dump-deep-" + std::to_string(getpid()) + ".rsf";
    const int depth = 100000;
    {
        std::ofstream out(path, std::ios::binary);
        out << "HEADER\tDATA\tSEQ\tPARENTSEQ\tSERIAL\tITEM\r\n";
        for (int s = 1; s <= depth; ++s) out << "1\t0\t" << s << '\t' << s - 1 << "\t1\tL" << s << "\r\n";
        out << "1\t1\t" << depth + 1 << '\t' << depth - 1 << "\t1\tT\r\n";  // a total row one level up
    }
    std::string error;
    const std::string text = tavix::cli::DumpText(path, nullptr, false, &error);
    std::remove(path.c_str());
    EXPECT_EQ(error, "");
    std::istringstream lines(text);
    std::string line;
    int n = 0;
    // Pre-order: the total row of the next-to-last sheet comes after that sheet's rows.
    std::vector<std::string> want;
    for (int s = 1; s <= depth; ++s)
        want.push_back(std::to_string(s - 1) + "\t0\t" + std::to_string(s) + "\t1\tITEM=L" + std::to_string(s));
    want.push_back(std::to_string(depth - 1) + "\t1\t" + std::to_string(depth + 1) + "\t1\tITEM=T");
    while (std::getline(lines, line)) {
        ASSERT_LT(n, static_cast<int>(want.size()));
        ASSERT_EQ(line, want[n]) << "line " << n + 1;
        ++n;
    }
    EXPECT_EQ(n, depth + 1);
}
