// The one-shot renderer with a stand-in office that starts a child and hangs
// or fails: the office is ended whole on the time-out and on a failure, its
// work folder is private and goes only after it, and work folders that runs
// no longer running left behind go at the next conversion.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "fake_office.h"
#include "output/officeprocess.h"
#include "output/officeserver.h"
#include "output/renderer.h"
#include "../qt_printers.h"

namespace tavix {
namespace {

using testing::FakeOffice;
using testing::WorkFolders;

// Drives LibreOfficeRenderer and OfficeServerRenderer against a fake office script and checks
// which processes and work folders remain afterwards. SetUp points TMPDIR at a folder of the test,
// so a work folder found there was made by the conversion or planted by the test itself. A test
// first calls office.Make with the behaviour it wants, then hands office.Script to a renderer,
// converts, and compares office.Pids, office.Running and WorkFolders with what should remain. The
// last test starts the helper script directly under a shell, without a renderer object.
class OfficeProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Work folders go to a temporary folder of this test alone.
        temp = dir.filePath("tmp");
        ASSERT_TRUE(QDir().mkpath(temp));
        // Kept for TearDown, since the environment belongs to the whole process and would
        // otherwise carry over into the next test.
        oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
        input = dir.filePath("report.xlsx");
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK");
    }
    // Runs also when an ASSERT has left the test body early, before that body reached its own
    // Clean.
    void TearDown() override {
        office.Clean();
        qputenv("TMPDIR", oldTemp);
    }
    // Takes office.Script as it stands at the call, so the tests call office.Make first. The limit
    // is in milliseconds: 1000 is what the time-out message reports as 1 秒.
    LibreOfficeRenderer Renderer() {
        LibreOfficeRenderer r(dir.filePath("profile"));
        r.SetProgram(office.Script);
        r.SetTimeLimit(1000);
        return r;
    }

    // Declared first and therefore destroyed last, after the members that hold paths inside it.
    QTemporaryDir dir;
    QString temp, input;
    QByteArray oldTemp;
    FakeOffice office;
};

TEST_F(OfficeProcessTest, AnOfficeThatHangsOrFailsIsEndedWholeWithItsFolderAfterIt) {
    // Each case pairs a behaviour with the part of the error text that only it explains: the limit
    // of one second, or the exit code 3 of the failing office.
    const struct {
        FakeOffice::Act act;
        const char* says;
    } cases[] = {{FakeOffice::Act::Hang, "1 秒以内に終わりませんでした"}, {FakeOffice::Act::Fail, "(終了コード 3)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        ASSERT_TRUE(office.Make(dir.path(), c.act));
        LibreOfficeRenderer r = Renderer();
        QString error;
        const QString out = dir.filePath("out.pdf");
        EXPECT_FALSE(r.Convert(input, out, RenderFormat::Pdf, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
        // Without this check an office that never started would pass the next one, as nothing
        // would be running then either.
        ASSERT_EQ(office.Pids().size(), 2) << "the office and its child ran";
        EXPECT_TRUE(office.Running().isEmpty()) << "nothing of the office runs on";
        EXPECT_TRUE(WorkFolders(temp, RenderFolderPrefix).isEmpty()) << "the work folder is gone";
        EXPECT_FALSE(QFile::exists(out));
        office.Clean();
    }
}

TEST_F(OfficeProcessTest, AConversionWorksInAPrivateFolderAndRemovesWhatGoneRunsLeft) {
    // A run that has ended (its id no longer runs) and one that still runs.
    const pid_t gone = fork();
    // _exit ends the child at once, without running the exit handlers or flushing the buffers it
    // copied from the test program.
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    // Until it is waited for, the ended child stays a zombie and its id still exists.
    waitpid(gone, nullptr, 0);
    const long self = static_cast<long>(getpid());
    // The name carries the process id and then its start time. The id in this one no longer runs,
    // so the folder counts as left behind whatever the start time says.
    const QString left = temp + QStringLiteral("/tavix-render-%1-%2-AbCdEf").arg(gone).arg(12345);
    // Uses this test's own id with its true start time, so both parts match a running process.
    const QString live = temp + QStringLiteral("/tavix-render-%1-%2-GhIjKl").arg(self).arg(ProcessStartTime(self));
    // Has the id of the ended run but another prefix, which shows that the id alone is not enough
    // for a folder to be removed.
    const QString other = temp + QStringLiteral("/tavix-other-%1-1-MnOpQr").arg(gone);
    for (const QString& f : {left, live, other}) {
        ASSERT_TRUE(QDir().mkpath(f + "/out"));
        QFile report(f + "/out/report.pdf");
        ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    }

    ASSERT_TRUE(office.Make(dir.path(), FakeOffice::Act::Convert));
    LibreOfficeRenderer r = Renderer();
    QString error;
    const QString out = dir.filePath("out.pdf");
    ASSERT_TRUE(r.Convert(input, out, RenderFormat::Pdf, &error)) << error.toStdString();
    QFile pdf(out);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-1.4 fake"));
    QFile mode(office.ModeFile);
    ASSERT_TRUE(mode.open(QIODevice::ReadOnly));
    EXPECT_EQ(mode.readAll().trimmed(), "700") << "the office works in a folder of this user alone";
    EXPECT_TRUE(office.Running().isEmpty()) << "a child the office left is ended too";

    EXPECT_FALSE(QFileInfo::exists(left)) << "left by a run that is gone";
    EXPECT_TRUE(QFileInfo::exists(live)) << "a running process's folder stays";
    EXPECT_TRUE(QFileInfo::exists(other)) << "not a render folder";
    // Only the planted live folder is left, so the conversion's own work folder has gone as well.
    EXPECT_EQ(WorkFolders(temp, RenderFolderPrefix), QStringList{QFileInfo(live).fileName()});
}

// Tries the import in the same interpreter the tests use. An interpreter that is absent, crashes,
// exits with an error or takes over 20 seconds gives false, and the test is skipped.
bool HaveUnoBridge() {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import uno")});
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Polls until nothing of the office runs, up to five seconds.
bool OfficeEnds(const FakeOffice& office) {
    return QTest::qWaitFor([&] { return office.Running().isEmpty(); }, 5000);
}

TEST_F(OfficeProcessTest, TheKeptOfficeIsEndedWholeAtTheTimeLimit) {
    if (!HaveUnoBridge()) GTEST_SKIP() << "needs python3-uno";
    ASSERT_TRUE(office.Make(dir.path(), FakeOffice::Act::Hang));
    OfficeServerRenderer server(dir.filePath("profile"));
    server.SetIdleTime(0);
    server.SetProgram(office.Script);
    server.SetPython(QStringLiteral("/usr/bin/python3"));
    server.SetTimeLimit(2000);
    QString error;
    EXPECT_FALSE(server.Convert(input, dir.filePath("out.pdf"), RenderFormat::Pdf, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("秒以内に終わりませんでした"))) << error.toStdString();
    ASSERT_EQ(office.Pids().size(), 2);
    EXPECT_TRUE(office.Running().isEmpty()) << "ended with its child before the conversion returned";
    EXPECT_FALSE(server.Running());
    EXPECT_TRUE(WorkFolders(temp, RenderFolderPrefix).isEmpty());
}

// The helper on its own, under a shell standing in for the editor.
TEST_F(OfficeProcessTest, TheKeptOfficesHelperEndsItWhenToldToEndOrWhenItsParentIsGone) {
    if (!HaveUnoBridge()) GTEST_SKIP() << "needs python3-uno";
    ASSERT_TRUE(office.Make(dir.path(), FakeOffice::Act::Hang));
    const struct {
        const char* name;
        int signal;
        bool toParent;
    } cases[] = {{"SIGHUP", SIGHUP, false}, {"SIGTERM", SIGTERM, false}, {"the editor killed", SIGKILL, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ids from the previous case would otherwise satisfy the wait for two process ids before
        // the new office has started.
        QFile::remove(office.PidFile);
        QProcess editor;
        // The shell runs its first argument as $0, the interpreter, in the background, prints the
        // helper's id from $!, and stays in wait as its parent. Killing the shell therefore takes
        // the parent away from the helper.
        editor.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), QStringLiteral("\"$0\" -c \"$1\" \"$2\" \"$3\" \"$4\" & echo helper $!; wait"),
                      QStringLiteral("/usr/bin/python3"), OfficeServerRenderer::HelperScript(), office.Script,
                      QUrl::fromLocalFile(dir.filePath("profile")).toString(), QStringLiteral("tavix-test-pipe")});
        ASSERT_TRUE(editor.waitForStarted(5000));
        QString said;
        // Output may come in pieces, so it is gathered until the word "office " shows that the
        // helper has reported its office.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            editor.waitForReadyRead(50);
            said += QString::fromUtf8(editor.readAll());
            return said.contains(QStringLiteral("office "));
        }, 20000)) << said.toStdString();
        // Takes the text between "helper " and the end of that line: "helper 4711" gives 4711.
        // Text that is no number gives 0, which the next check refuses.
        const long helper = said.section(QStringLiteral("helper "), 1).section(QLatin1Char('\n'), 0, 0).toLong();
        ASSERT_GT(helper, 0) << said.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return office.Pids().size() == 2; }, 5000)) << "the office and its child run";
        ::kill(static_cast<pid_t>(c.toParent ? editor.processId() : helper), c.signal);
        EXPECT_TRUE(OfficeEnds(office));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ProcessAlive(helper, 0); }, 5000)) << "the helper ends too";
        ::kill(static_cast<pid_t>(helper), SIGKILL);
        editor.kill();
        editor.waitForFinished(5000);
        office.Clean();
    }
}

}  // namespace
}  // namespace tavix
