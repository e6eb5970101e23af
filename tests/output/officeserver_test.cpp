// The kept LibreOffice without LibreOffice: its helper replaced by stand-ins
// that cannot start or never answer, conversions go to the fallback or stop
// at the time limit, and nothing is left running.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "output/officeserver.h"
#include "../qt_printers.h"

namespace tavix {
namespace {

// The fallback of these tests. It ignores its input and the format and writes only a PDF header,
// so Calls and the existence of the output together tell whether the fallback did the work.
class WritingRenderer : public ReportRenderer {
public:
    int Calls = 0;
    bool Convert(const QString&, const QString& out, RenderFormat, QString*) override {
        ++Calls;
        QFile f(out);
        // The write may still be buffered here; the QFile's destructor closes the file and flushes
        // it before the caller can look.
        return f.open(QIODevice::WriteOnly) && f.write("%PDF-1.4\n") > 0;
    }
};

class OfficeServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        input = dir.filePath("report.xlsx");
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK");
        f.close();
        output = dir.filePath("out.pdf");
        NewServer();
    }
    // Brings the test back to its starting state: no calls counted, no output, and a server that
    // has not yet found its helper unusable. Assigning the new server destroys the previous one.
    void NewServer() {
        fallback.Calls = 0;
        QFile::remove(output);
        server = std::make_unique<OfficeServerRenderer>(dir.filePath("profile"));
        server->SetFallback(&fallback);
        server->SetIdleTime(0);
    }
    static bool HavePython() { return QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable(); }

    QTemporaryDir dir;
    QString input, output;
    WritingRenderer fallback;
    // Declared after fallback and dir, so it is destroyed first. It was given the address of
    // fallback, which must therefore outlive it.
    std::unique_ptr<OfficeServerRenderer> server;
};

TEST_F(OfficeServerTest, WhenTheHelperCannotServeTheOneShotConversionDoesTheWork) {
    struct Case {
        const char* name;
        QString python;
        QString script;
    };
    // This path is never created, so the case runs on machines without Python too. The other cases
    // need a real interpreter to run their scripts.
    std::vector<Case> cases = {{"no interpreter", dir.filePath("no-python"), OfficeServerRenderer::HelperScript()}};
    if (HavePython()) {
        // This helper reports its failure in a line before it exits; the next one ends without a
        // word. Both must lead to the fallback.
        cases.push_back({"no bridge", "/usr/bin/python3", "import sys\nprint('fail no UNO bridge', flush=True)\nsys.exit(1)\n"});
        cases.push_back({"helper dies", "/usr/bin/python3", "import sys\nsys.exit(3)\n"});
    }
    for (const Case& c : cases) {
        NewServer();
        server->SetPython(c.python);
        server->SetHelperScript(c.script);
        QString error;
        EXPECT_TRUE(server->Convert(input, output, RenderFormat::Pdf, &error)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(fallback.Calls, 1) << c.name;
        EXPECT_TRUE(QFile::exists(output)) << c.name;
        EXPECT_TRUE(server->Unavailable()) << c.name;
        EXPECT_FALSE(server->UnavailableReason().isEmpty()) << c.name;
        EXPECT_FALSE(server->Running()) << c.name;
        // Later conversions go straight to the fallback: no second start.
        const int starts = server->Starts();
        // Started once more with the same broken helper, only the fallback count may rise, from 1
        // to 2.
        EXPECT_TRUE(server->Convert(input, output, RenderFormat::Pdf, &error)) << c.name;
        EXPECT_EQ(fallback.Calls, 2) << c.name;
        EXPECT_EQ(server->Starts(), starts) << c.name;
    }
}

// The script sleeps for 60 seconds, so the limit has to end the wait. Unlike a helper that cannot
// start, one that runs too long makes the conversion fail: the fallback is not called and no
// output appears.
TEST_F(OfficeServerTest, AHelperThatNeverAnswersIsStoppedAtTheTimeLimit) {
    if (!HavePython()) GTEST_SKIP() << "needs /usr/bin/python3";
    server->SetPython("/usr/bin/python3");
    server->SetHelperScript("import time\ntime.sleep(60)\n");
    server->SetTimeLimit(500);
    QString error;
    EXPECT_FALSE(server->Convert(input, output, RenderFormat::Pdf, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("秒以内に終わりませんでした"))) << error.toStdString();
    EXPECT_FALSE(server->Running()) << "the helper is ended";
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_EQ(fallback.Calls, 0);
}

}  // namespace
}  // namespace tavix
