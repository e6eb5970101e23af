// The kept LibreOffice without LibreOffice: its helper replaced by stand-ins
// that cannot start or never answer, conversions go to the fallback or stop
// at the time limit, and nothing is left running.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fake_office.h"
#include "output/officeserver.h"
#include "../qt_printers.h"

namespace tavix {
namespace {

class WritingRenderer : public ReportRenderer {
public:
    int Calls = 0;
    QByteArray Read;  // what the last conversion found in its input
    // An input that cannot be opened leaves Read empty but does not fail the conversion, so a test
    // that cares must compare Read itself.
    bool Convert(const QString& in, const QString& out, RenderFormat, QString*) override {
        ++Calls;
        QFile source(in);
        Read = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
        QFile f(out);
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
        // Closing writes the buffered bytes out, so that another process or reader finds them
        // under the path.
        f.close();
        output = dir.filePath("out.pdf");
        NewServer();
    }
    // Gives a case a fresh server that has started nothing yet. The count and the output file are
    // reset too, or a result of the previous case could pass for one of this case.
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
    // Declared after the fallback and so destroyed before it, because the server holds a plain
    // pointer to it.
    std::unique_ptr<OfficeServerRenderer> server;
};

TEST_F(OfficeServerTest, WhenTheHelperCannotServeTheOneShotConversionDoesTheWork) {
    struct Case {
        const char* name;
        QString python;
        QString script;
    };
    // The three cases fail at different points: the interpreter does not exist, the helper reports
    // "fail" with a reason, or it exits with code 3 without a word. The last two need a real
    // Python and are left out where there is none.
    std::vector<Case> cases = {{"no interpreter", dir.filePath("no-python"), OfficeServerRenderer::HelperScript()}};
    if (HavePython()) {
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
        // The output file is still there from the first conversion, so the call count, now 2, is
        // what proves that the fallback worked again.
        EXPECT_TRUE(server->Convert(input, output, RenderFormat::Pdf, &error)) << c.name;
        EXPECT_EQ(fallback.Calls, 2) << c.name;
        EXPECT_EQ(server->Starts(), starts) << c.name;
    }
}

TEST_F(OfficeServerTest, AnOfficeLostAfterTheWorkbookWasHandedOverStillConvertsIt) {
    // Both scripts read one line before they give up, so the request has already been sent when
    // the office is lost. The first has not said "ready" by then, the second has.
    if (!HavePython()) GTEST_SKIP() << "needs /usr/bin/python3";
    // Not to be had once asked, or gone in the middle of the conversion.
    for (const char* script : {"import sys\nsys.stdin.readline()\nprint('fail no office', flush=True)\n",
                               "import sys\nprint('ready', flush=True)\nsys.stdin.readline()\nprint('lost office', flush=True)\n"}) {
        NewServer();
        server->SetPython("/usr/bin/python3");
        server->SetHelperScript(script);
        server->Begin(input, output, RenderFormat::Pdf);
        // The caller's workbook goes once begun, as a run of many documents does.
        const QString handedOver = dir.filePath("handed-over.xlsx");
        // With the file gone from its old path, the fallback can only succeed if the server kept
        // the contents at Begin.
        ASSERT_TRUE(QFile::rename(input, handedOver));
        QString error;
        EXPECT_TRUE(server->Finish(&error)) << script << ": " << error.toStdString();
        EXPECT_EQ(fallback.Calls, 1) << script;
        EXPECT_EQ(fallback.Read, QByteArray("PK")) << script << ": the fallback read the workbook";
        EXPECT_TRUE(QFile::exists(output)) << script;
        // Puts the workbook back for the second script, which begins from the same path.
        ASSERT_TRUE(QFile::rename(handedOver, input));
    }
}

TEST_F(OfficeServerTest, AHelperThatNeverAnswersIsStoppedAtTheTimeLimit) {
    if (!HavePython()) GTEST_SKIP() << "needs /usr/bin/python3";
    server->SetPython("/usr/bin/python3");
    // Sleeps far beyond the limit of 500 ms and prints nothing, neither "ready" nor "fail".
    // Running out of time is an error of its own here: the fallback is not asked and no output
    // appears.
    server->SetHelperScript("import time\ntime.sleep(60)\n");
    server->SetTimeLimit(500);
    QString error;
    EXPECT_FALSE(server->Convert(input, output, RenderFormat::Pdf, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("秒以内に終わりませんでした"))) << error.toStdString();
    EXPECT_FALSE(server->Running()) << "the helper is ended";
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_EQ(fallback.Calls, 0);
}

// A helper that converts by copying the workbook: the first only once the
// second has converted, so the first's answer cannot come before the second
// office got its file.
QString CopyingHelper(const QString& waitFor, const QString& signal) {
    // A request is one line of four fields parted by tabs, with source and target as file URLs.
    // The wait is 200 rounds of 0.05 s, about 10 seconds, after which the answer is an error
    // instead of "ok". The signal file is made after the copy, so its existence means the
    // conversion is done. Both paths go into one arg call, so a "%2" inside the first is not
    // replaced again.
    return QStringLiteral(
               "import os, sys, time, shutil, urllib.parse\n"
               "print('ready', flush=True)\n"
               "for line in sys.stdin:\n"
               "    kind, src, out, name = line.rstrip('\\n').split('\\t')\n"
               "    path = lambda url: urllib.parse.unquote(urllib.parse.urlparse(url).path)\n"
               "    wait, signal = %1, %2\n"
               "    for i in range(200):\n"
               "        if not wait or os.path.exists(wait): break\n"
               "        time.sleep(0.05)\n"
               "    shutil.copy(path(src), path(out))\n"
               "    if signal: open(signal, 'w').close()\n"
               "    print('ok' if not wait or os.path.exists(wait) else 'error never served', flush=True)\n")
        .arg(waitFor.isEmpty() ? QStringLiteral("''") : QStringLiteral("'%1'").arg(waitFor),
             signal.isEmpty() ? QStringLiteral("''") : QStringLiteral("'%1'").arg(signal));
}

TEST_F(OfficeServerTest, BegunConversionsOfTwoOfficesRunSideBySide) {
    if (!HavePython()) GTEST_SKIP() << "needs /usr/bin/python3";
    const QString served = dir.filePath("second-served");
    // Each office has a profile folder of its own, as the two run at the same time.
    OfficeServerRenderer first(dir.filePath("profile-1")), second(dir.filePath("profile-2"));
    first.SetHelperScript(CopyingHelper(served, {}));
    second.SetHelperScript(CopyingHelper({}, served));
    for (OfficeServerRenderer* office : {&first, &second}) {
        office->SetPython("/usr/bin/python3");
        office->SetFallback(&fallback);
        office->SetIdleTime(0);
        office->SetTimeLimit(30000);
    }
    // These bytes differ from what the fallback writes, so an output that equals them was copied
    // by a helper.
    QFile in(input);
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write("workbook bytes");
    in.close();
    const QString out1 = dir.filePath("out1.pdf"), out2 = dir.filePath("out2.pdf");

    first.Begin(input, out1, RenderFormat::Pdf);
    EXPECT_TRUE(first.Busy());
    EXPECT_FALSE(first.Answered(100)) << "the first waits for the second";
    second.Begin(input, out2, RenderFormat::Pdf);
    QString error;
    // Finished in the reverse order of Begin: if Begin or Finish served one office at a time, the
    // first could not answer, as it waits for the file the second creates.
    EXPECT_TRUE(second.Finish(&error)) << error.toStdString();
    EXPECT_TRUE(first.Answered(10000));
    EXPECT_TRUE(first.Finish(&error)) << error.toStdString();
    EXPECT_FALSE(first.Busy());
    EXPECT_FALSE(second.Busy());
    for (const QString& out : {out1, out2}) {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << out.toStdString();
        EXPECT_EQ(f.readAll(), QByteArray("workbook bytes"));
    }
    EXPECT_EQ(fallback.Calls, 0);
    EXPECT_EQ(first.Starts(), 1);
    // Told to end, both end together, nobody waiting for either.
    first.StopSoon();
    second.StopSoon();
    EXPECT_TRUE(testing::WaitUntil([&] { return !first.Running() && !second.Running(); }, 10000));
    // Finish without Begin says so.
    EXPECT_FALSE(first.Finish(&error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace tavix
