#include "output/officeserver.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <csignal>
#include <sys/types.h>

#include "output/officeprocess.h"
#include "output/renderfonts.h"
#include "output/safefile.h"

namespace tavix {

namespace {

// An office without work is ended after this long.
constexpr int DefaultIdleTime = 20 * 60 * 1000;

QString TimeLimitMessage(int milliseconds) {
    return QStringLiteral("LibreOffice が %1 秒以内に終わりませんでした。").arg(milliseconds / 1000.0, 0, 'f', 0);
}

QString FilterOf(RenderFormat format) {
    return format == RenderFormat::Pdf ? QStringLiteral("calc_pdf_Export") : QStringLiteral("Calc MS Excel 2007 XML");
}

// The text after the first space: "fail no bridge" gives "no bridge", and a bare "lost" gives an
// empty string.
QString Rest(const QString& line) {
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    return space < 0 ? QString() : line.mid(space + 1).trimmed();
}

}  // namespace

struct OfficeServerRenderer::Pending {
    QString Input, Output;
    RenderFormat Format = RenderFormat::Pdf;
    qint64 Deadline = 0;
    std::unique_ptr<QTemporaryDir> Work;
    QString Produced;
    // The office's own copy of Input: the caller may remove Input once the conversion is begun.
    QString Source;
    // Done without the office: the fallback's result, or a request that never went out.
    bool Settled = false;
    bool Ok = false;
    QString Error;
    // The helper's word on the request: ok, error ..., lost ...
    QString Answer;
    // The office could not be started or reached.
    bool Failed = false;
    QString FailWhy;
    // The helper ended without answering.
    bool Ended = false;

    bool Done() const { return Settled || Failed || Ended || !Answer.isEmpty(); }
};

QString OfficeServerRenderer::DefaultPython() {
    const QString env = qEnvironmentVariable("TAVIX_PYTHON");
    if (!env.isEmpty()) return env;
    // The UNO bridge is built for Debian's own interpreter, not for another one earlier on the path.
    if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable()) return QStringLiteral("/usr/bin/python3");
    return QStringLiteral("python3");
}

// An unreadable resource gives an empty string, which Start reports as a missing script.
QString OfficeServerRenderer::HelperScript() {
    QFile f(QStringLiteral(":/output/officeserver.py"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

OfficeServerRenderer::OfficeServerRenderer(QString profileFolder)
    : profile_(std::move(profileFolder)),
      soffice_(LibreOfficeRenderer::DefaultProgram()),
      python_(DefaultPython()),
      script_(HelperScript()),
      idle_(std::make_unique<QTimer>()) {
    // Single shot, because Convert arms it again after each answer; the interval counts from the
    // last conversion.
    idle_->setSingleShot(true);
    idle_->setInterval(DefaultIdleTime);
    QObject::connect(idle_.get(), &QTimer::timeout, [this] { Stop(); });
}

OfficeServerRenderer::~OfficeServerRenderer() {
    idle_->stop();
    Stop();
}

void OfficeServerRenderer::SetIdleTime(int milliseconds) {
    // A running countdown is dropped rather than restarted; the new interval takes effect after
    // the next conversion.
    idle_->stop();
    idle_->setInterval(std::max(0, milliseconds));
}

qint64 OfficeServerRenderer::Now() const { return QDateTime::currentMSecsSinceEpoch(); }

bool OfficeServerRenderer::Running() const { return helper_ && helper_->state() != QProcess::NotRunning; }

void OfficeServerRenderer::WarmUp() {
    if (Running() || Unavailable()) return;
    QString why;
    // Remembering the reason spares the next Convert a second attempt at the same failing start.
    if (!Start(&why)) unavailable_ = why;
}

bool OfficeServerRenderer::Start(QString* error) {
    Stop();
    QString profile;
    if (!profile_.isEmpty() && QDir().mkpath(profile_)) {
        lock_ = std::make_unique<QLockFile>(profile_ + QStringLiteral(".lock"));
        lock_->setStaleLockTime(0);
        if (lock_->tryLock(0)) profile = profile_;
        else lock_.reset();
    }
    if (profile.isEmpty()) {
        // Another run holds the kept profile: a new one for as long as this office lives.
        ownProfile_ = NewWorkFolder(QString::fromLatin1(OfficeProfilePrefix));
        if (!ownProfile_->isValid()) {
            if (error) *error = QStringLiteral("一時フォルダを作れません: ") + ownProfile_->errorString();
            return false;
        }
        profile = ownProfile_->path();
    }
    if (script_.isEmpty()) {
        if (error) *error = QStringLiteral("LibreOffice の補助スクリプトがありません。");
        return false;
    }
    // Nobody else can guess the pipe the office listens on.
    pipe_ = QStringLiteral("tavix-") + QUuid::createUuid().toString(QUuid::Id128);
    helper_ = std::make_unique<QProcess>();
    QProcessEnvironment env = RendererEnvironment();
    env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    helper_->setProcessEnvironment(env);
    helper_->start(python_, {QStringLiteral("-c"), script_, soffice_, QUrl::fromLocalFile(profile).toString(), pipe_});
    ++starts_;
    if (!helper_->waitForStarted(10000)) {
        if (error) *error = QStringLiteral("Python (%1) を起動できません: %2").arg(python_, StartFailureText(python_, *helper_));
        helper_.reset();
        return false;
    }
    ready_ = false;
    officePid_ = 0;
    helperErrors_.clear();
    return true;
}

bool OfficeServerRenderer::Await(qint64 until) {
    Pending& p = *pending_;
    while (!p.Done()) {
        if (helper_->canReadLine()) {
            const QString line = QString::fromUtf8(helper_->readLine()).trimmed();
            const QString errors = QString::fromLocal8Bit(helper_->readAllStandardError());
            if (!errors.isEmpty()) helperErrors_ = (helperErrors_ + errors).right(800);
            if (line.startsWith(QStringLiteral("office "))) {
                officePid_ = Rest(line).toLongLong();
                // Ended with this program, however it ends.
                watch_.Watch(officePid_);
            } else if (line == QStringLiteral("ready")) {
                ready_ = true;
            } else if (!ready_ && line.startsWith(QStringLiteral("fail"))) {
                p.Failed = true;
                p.FailWhy = Rest(line);
            } else if (ready_) {
                p.Answer = line.isEmpty() ? QStringLiteral("error") : line;
            }
            continue;
        }
        if (helper_->state() == QProcess::NotRunning) {
            p.Ended = true;
            break;
        }
        if (Now() >= until) return false;
        // The window keeps painting (its progress panel too) while LibreOffice
        // works; user input waits until the command is over.
        helper_->waitForReadyRead(static_cast<int>(std::min<qint64>(40, until - Now())));
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}

QString OfficeServerRenderer::EndedWhy() {
    QString text = QString::fromLocal8Bit(helper_->readAllStandardError()).trimmed();
    if (text.isEmpty()) text = helperErrors_.trimmed();
    QString why = QStringLiteral("LibreOffice の補助プロセスが終了しました");
    why += text.isEmpty() ? QStringLiteral("。") : QStringLiteral(": ") + text.right(400);
    return why;
}

bool OfficeServerRenderer::OfficeRuns() const {
    if (officePid_ <= 0) return false;
    // While the helper lives it has not reaped the office, so the id is still the office's.
    if (Running()) return true;
    // Its group, by the pipe that only this renderer's office names.
    return ProcessGroupRuns(officePid_, pipe_.toUtf8());
}

void OfficeServerRenderer::Kill() {
    // The whole group and waited for: the work folders go only after the office.
    const bool gone = !OfficeRuns() || EndProcessGroup(officePid_);
    if (gone) watch_.Release();
    else watch_.Abandon();
    if (helper_) {
        if (helper_->state() != QProcess::NotRunning) {
            helper_->kill();
            helper_->waitForFinished(3000);
        }
        helper_.reset();
    }
    ready_ = false;
    officePid_ = 0;
    pending_.reset();
    lock_.reset();
    ownProfile_.reset();
}

void OfficeServerRenderer::StopSoon() {
    if (helper_ && helper_->state() != QProcess::NotRunning && !pending_) helper_->closeWriteChannel();
}

void OfficeServerRenderer::Stop() {
    if (helper_ && helper_->state() != QProcess::NotRunning) {
        // End of input: the helper ends the office and then itself.
        helper_->closeWriteChannel();
        helper_->waitForFinished(5000);
    }
    // Needed after an orderly end too: it clears the state, releases the lock and ends an office
    // that outlived its helper.
    Kill();
}

bool OfficeServerRenderer::Fallback(const QString& input, const QString& output, RenderFormat format, QString* error) {
    ReportRenderer* r = fallback_;
    if (!r) {
        // Made on first need and then kept. The program and time limit are passed on at each call,
        // because the setters may have changed them since.
        if (!oneShot_) oneShot_ = std::make_unique<LibreOfficeRenderer>(profile_);
        oneShot_->SetProgram(soffice_);
        oneShot_->SetTimeLimit(timeLimit_);
        r = oneShot_.get();
    }
    return r->Convert(input, output, format, error);
}

bool OfficeServerRenderer::Convert(const QString& input, const QString& output, RenderFormat format, QString* error) {
    Begin(input, output, format);
    return Finish(error);
}

void OfficeServerRenderer::Begin(const QString& input, const QString& output, RenderFormat format) {
    if (pending_) {
        QString ignored;
        Finish(&ignored);
    }
    auto p = std::make_unique<Pending>();
    p->Input = input;
    p->Output = output;
    p->Format = format;
    auto settle = [&](bool ok, const QString& error) {
        p->Settled = true;
        p->Ok = ok;
        p->Error = error;
        pending_ = std::move(p);
    };
    auto fallback = [&] {
        QString error;
        const bool ok = Fallback(input, output, format, &error);
        settle(ok, error);
    };
    if (Unavailable()) return fallback();
    idle_->stop();
    p->Deadline = Now() + timeLimit_;
    p->Work = NewWorkFolder(QString::fromLatin1(RenderFolderPrefix));
    if (!p->Work->isValid()) return settle(false, QStringLiteral("一時フォルダを作れません: ") + p->Work->errorString());
    // Plain names in a folder of our own: nothing in the request needs quoting.
    const QString source = p->Work->filePath(QStringLiteral("report.") + QFileInfo(input).suffix().toLower());
    if (!QFile::copy(input, source)) return settle(false, input + QStringLiteral(": 読めません"));
    p->Source = source;
    p->Produced =
        p->Work->filePath(format == RenderFormat::Pdf ? QStringLiteral("out.pdf") : QStringLiteral("out.xlsx"));

    QString why;
    if (!Running() && !Start(&why)) {
        unavailable_ = why;
        return fallback();
    }
    // The helper reads requests once the office is ready; this one waits in the pipe until then.
    const QString request = QStringLiteral("convert\t%1\t%2\t%3\n")
                                .arg(QString::fromLatin1(QUrl::fromLocalFile(source).toEncoded()),
                                     QString::fromLatin1(QUrl::fromLocalFile(p->Produced).toEncoded()), FilterOf(format));
    helper_->write(request.toUtf8());
    pending_ = std::move(p);
}

bool OfficeServerRenderer::Answered(int milliseconds) {
    if (!pending_ || pending_->Done()) return true;
    const qint64 deadline = pending_->Deadline;
    return Await(std::min(Now() + milliseconds, deadline)) || Now() >= deadline;
}

bool OfficeServerRenderer::Finish(QString* error) {
    if (!pending_) {
        if (error) *error = QStringLiteral("変換が始まっていません。");
        return false;
    }
    Await(pending_->Deadline);
    // Taken out, so that it outlives Kill: its work folder goes only after the office.
    const std::unique_ptr<Pending> taken = std::move(pending_);
    const Pending& p = *taken;
    if (p.Settled) {
        if (!p.Ok && error) *error = p.Error;
        return p.Ok;
    }
    if (p.Failed || (p.Ended && !ready_)) {
        // Python, its UNO bridge or the office itself is not to be had: the one-shot conversion from now on.
        const QString why = p.Failed ? p.FailWhy : EndedWhy();
        Kill();
        unavailable_ = why.isEmpty() ? QStringLiteral("LibreOffice を起動できません。") : why;
        return Fallback(p.Source, p.Output, p.Format, error);
    }
    if (!p.Ended && p.Answer.isEmpty()) {
        Kill();
        if (error) *error = TimeLimitMessage(timeLimit_);
        return false;
    }
    if (p.Ended || p.Answer.startsWith(QStringLiteral("lost"))) {
        // The office went away: this one conversion on its own; the next starts a new office.
        Kill();
        return Fallback(p.Source, p.Output, p.Format, error);
    }
    if (idle_->interval() > 0) idle_->start();
    if (p.Answer != QStringLiteral("ok")) {
        if (error) {
            const QString detail = Rest(p.Answer);
            *error = QStringLiteral("LibreOffice が変換できませんでした");
            *error += detail.isEmpty() ? QStringLiteral("。") : QStringLiteral(": ") + detail;
        }
        return false;
    }
    const QFileInfo result(p.Produced);
    if (!result.exists() || result.size() == 0) {
        if (error) *error = QStringLiteral("LibreOffice が変換できませんでした (出力がありません)。");
        return false;
    }
    return CopyFileSafely(p.Produced, p.Output, error);
}

}  // namespace tavix
