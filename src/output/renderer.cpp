/*
 * Turns a spreadsheet into PDF or xlsx by running LibreOffice once per conversion, and turns older
 * template formats into cached xlsx files. A conversion copies its input into a new work folder,
 * settles on a profile, runs the office in its own process group and copies the result out once it
 * has been checked. Declaration order matters there: the office must be over before the profile
 * lock and the work folder are given up. The template part works with whatever renderer it is
 * handed and converts again only when the file's path, time or size has changed.
 */
#include "output/renderer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include "output/officeprocess.h"
#include "output/renderfonts.h"
#include "output/safefile.h"

#include <csignal>
#include <memory>

namespace tavix {

QString TavixCacheFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/tavix");
}

QString LibreOfficeRenderer::DefaultProgram() {
    // A variable that is set but empty counts as not set.
    const QString env = qEnvironmentVariable("TAVIX_SOFFICE");
    return env.isEmpty() ? QStringLiteral("soffice") : env;
}

QString LibreOfficeRenderer::DefaultProfileFolder() { return TavixCacheFolder() + QStringLiteral("/libreoffice"); }

LibreOfficeRenderer::LibreOfficeRenderer(QString profileFolder)
    : program_(DefaultProgram()), profile_(std::move(profileFolder)) {}

namespace {

QString Tail(const QByteArray& bytes) {
    QString text = QString::fromLocal8Bit(bytes).trimmed();
    // Warnings that every run prints tell the user nothing.
    QStringList lines;
    for (const QString& l : text.split(QLatin1Char('\n'))) {
        const QString t = l.trimmed();
        if (t.isEmpty() || t.contains(QStringLiteral("javaldx"))) continue;
        lines << t;
    }
    text = lines.join(QLatin1Char('\n'));
    // The end is kept, so 1000 characters lose their first 200 and the text may begin in the
    // middle of a line.
    if (text.size() > 800) text = text.right(800);
    return text;
}

}  // namespace

bool LibreOfficeRenderer::Convert(const QString& input, const QString& output, RenderFormat format, QString* error) {
    const std::unique_ptr<QTemporaryDir> folder = NewWorkFolder(QString::fromLatin1(RenderFolderPrefix));
    QTemporaryDir& work = *folder;
    if (!work.isValid()) {
        if (error) *error = QStringLiteral("一時フォルダを作れません: ") + work.errorString();
        return false;
    }
    // A plain input name: LibreOffice names its output after it.
    const QFileInfo in(input);
    // Budget.XLS becomes report.xls, whose result is then report.pdf or report.xlsx whatever the
    // caller's file is called.
    const QString source = work.filePath(QStringLiteral("report.") + in.suffix().toLower());
    if (!QFile::copy(input, source)) {
        if (error) *error = input + QStringLiteral(": 読めません");
        return false;
    }
    QString profile = profile_;
    std::unique_ptr<QLockFile> lock;
    // The lock file lies beside the profile folder, not in it. OfficeServerRenderer locks the same
    // name, so the two do not use one profile at the same time; a second office on a profile in
    // use would pass its work to the first and exit.
    if (!profile.isEmpty() && QDir().mkpath(profile)) {
        lock = std::make_unique<QLockFile>(profile + QStringLiteral(".lock"));
        // Age alone must not make the lock stale: an office kept running can hold it far longer
        // than Qt's default of 30 seconds.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0)) profile.clear();
    } else {
        profile.clear();
    }
    // A profile inside the work folder is removed along with it.
    if (profile.isEmpty()) profile = work.filePath(QStringLiteral("profile"));

    // A folder apart from the source, because an xlsx to xlsx conversion would otherwise write
    // report.xlsx over its own input.
    const QString outDir = work.filePath(QStringLiteral("out"));
    // The part before the colon is the extension of the result, and the produced name below has to
    // match it.
    const QString filter = format == RenderFormat::Pdf ? QStringLiteral("pdf:calc_pdf_Export")
                                                       : QStringLiteral("xlsx:Calc MS Excel 2007 XML");
    QStringList args{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                     QStringLiteral("--headless"),
                     QStringLiteral("--invisible"),
                     QStringLiteral("--nologo"),
                     QStringLiteral("--norestore"),
                     QStringLiteral("--nolockcheck"),
                     QStringLiteral("--convert-to"),
                     filter,
                     QStringLiteral("--outdir"),
                     outDir,
                     source};
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Must come before start: it makes the process id read below the id of the whole group.
    StartInOwnSession(p);
    p.setProcessEnvironment(RendererEnvironment());
    p.start(program_, args);
    // Returning here is before the group guard exists, as there is no group to end yet. This wait
    // is not counted in timeLimit_, whose clock starts later.
    if (!p.waitForStarted(30000)) {
        if (error) *error = QStringLiteral("LibreOffice (%1) を起動できません: %2").arg(program_, StartFailureText(program_, p));
        return false;
    }
    const qint64 group = p.processId();
    GroupWatch watch;
    watch.Watch(group);
    // However this conversion ends, nothing of the office outlives it, and
    // the work folder (the report inside) goes only after the office.
    struct GroupEnd {
        QProcess& Process;
        qint64 Group;
        GroupWatch& Watch;
        QTemporaryDir& Work;
        // Runs first on every return below, since end is declared last; the watcher, the process,
        // the lock and the work folder follow in that order.
        ~GroupEnd() {
            ::kill(static_cast<pid_t>(-Group), SIGKILL);
            // Lets QProcess collect the killed leader, so that its destructor finds nothing
            // running.
            if (Process.state() != QProcess::NotRunning) Process.waitForFinished(5000);
            if (EndProcessGroup(Group)) {
                Watch.Release();
            } else {
                // Left to the watcher when this program ends, and the folder to the next render after that.
                Watch.Abandon();
                Work.setAutoRemove(false);
            }
        }
    } end{p, group, watch, work};
    // The window keeps painting (its progress panel too) while LibreOffice
    // works; user input waits until the command is over.
    QElapsedTimer clock;
    clock.start();
    bool finished = false;
    // waitForFinished also returns false for a process that is already over, which can happen when
    // processEvents notices the exit first. The state check keeps that from being taken for more
    // waiting, and the test after the loop keeps it from being reported as a time-out.
    while (!(finished = p.waitForFinished(40)) && p.state() != QProcess::NotRunning && clock.elapsed() < timeLimit_)
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!finished && p.state() != QProcess::NotRunning) {
        if (error)
            *error = QStringLiteral("LibreOffice が %1 秒以内に終わりませんでした。").arg(timeLimit_ / 1000.0, 0, 'f', 0);
        return false;
    }
    const QString message = Tail(p.readAll());
    const QString produced =
        outDir + QStringLiteral("/report.") + (format == RenderFormat::Pdf ? QStringLiteral("pdf") : QStringLiteral("xlsx"));
    const QFileInfo result(produced);
    // Exit code 0 is not enough: a missing or empty result counts as a failure too.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !result.exists() || result.size() == 0) {
        if (error) {
            *error = QStringLiteral("LibreOffice が変換できませんでした");
            if (p.exitStatus() != QProcess::NormalExit) *error += QStringLiteral(" (異常終了)");
            else if (p.exitCode() != 0) *error += QStringLiteral(" (終了コード %1)").arg(p.exitCode());
            *error += message.isEmpty() ? QStringLiteral("。") : QStringLiteral(": ") + message;
        }
        return false;
    }
    // The copy is finished before the guard and the work folder are destroyed, because the return
    // value is computed first.
    return CopyFileSafely(produced, output, error);
}

QStringList TemplatePatterns() {
    return {QStringLiteral("*.xlsx"), QStringLiteral("*.xls"), QStringLiteral("*.ods")};
}

// Gives the path of an xlsx to read: the template itself when it is one, otherwise its cached
// conversion. An empty string means failure.
QString TemplateAsXlsx(const QString& templatePath, ReportRenderer& renderer, const QString& cacheFolder,
                       QString* error) {
    const QFileInfo info(templatePath);
    if (!info.isFile()) {
        if (error)
            *error = templatePath + (info.isDir() ? QStringLiteral(": フォルダです (ﾚﾎﾟｰﾄ ﾌｧｲﾙを指定します)")
                                                  : QStringLiteral(": ファイルがありません"));
        return {};
    }
    const QString suffix = info.suffix().toLower();
    if (suffix == QStringLiteral("xlsx")) return info.absoluteFilePath();
    if (suffix != QStringLiteral("xls") && suffix != QStringLiteral("ods")) {
        if (error) *error = templatePath + QStringLiteral(": ﾚﾎﾟｰﾄ ﾌｧｲﾙは .xlsx, .xls または .ods です");
        return {};
    }
    const QByteArray pathKey =
        QCryptographicHash::hash(info.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    // Time and size are part of the name, so a file saved at 1700000000000 ms with 20480 bytes
    // ends in -1700000000000-20480.xlsx, and an edited template misses the cache.
    const QString stamp = QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('-') +
                          QString::number(info.size());
    const QString folder = cacheFolder + QStringLiteral("/templates");
    const QString cached = folder + QLatin1Char('/') + QString::fromLatin1(pathKey) + QLatin1Char('-') + stamp +
                           QStringLiteral(".xlsx");
    if (QFileInfo::exists(cached)) return cached;
    if (!QDir().mkpath(folder)) {
        if (error) *error = folder + QStringLiteral(": フォルダを作れません");
        return {};
    }
    QString why;
    if (!renderer.Convert(info.absoluteFilePath(), cached, RenderFormat::Xlsx, &why)) {
        if (error) *error = templatePath + QStringLiteral(": ") + why;
        return {};
    }
    // Conversions of earlier versions of the same file are of no more use.
    const QString prefix = QString::fromLatin1(pathKey) + QLatin1Char('-');
    // Reached only after a successful conversion. The path key in the pattern leaves the
    // conversions of other templates alone.
    for (const QFileInfo& old : QDir(folder).entryInfoList({prefix + QStringLiteral("*.xlsx")}, QDir::Files))
        if (old.absoluteFilePath() != QFileInfo(cached).absoluteFilePath()) QFile::remove(old.absoluteFilePath());
    return cached;
}

}  // namespace tavix
