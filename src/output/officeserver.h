// LibreOffice kept running between conversions. A one-shot conversion pays
// LibreOffice's start (seconds) every time; this renderer starts it once,
// listening on a private pipe with a private profile, and hands it each file
// through a small Python helper on its UNO bridge (officeserver.py, package
// python3-uno). The same safety as the one-shot renderer: a time limit per
// conversion (the office is ended when it passes), the office's message on
// failure, output written safely; and when the office cannot be started or
// reached at all, the one-shot conversion does the work instead.
#pragma once

#include <QString>

#include <memory>

#include "output/officeprocess.h"
#include "output/renderer.h"

class QLockFile;
class QProcess;
class QTemporaryDir;
class QTimer;

namespace tavix {

class OfficeServerRenderer : public ReportRenderer {
public:
    // profileFolder: the private profile, kept between runs; while another
    // run holds it the office gets a temporary one.
    explicit OfficeServerRenderer(QString profileFolder = LibreOfficeRenderer::DefaultProfileFolder());
    // Ends the office.
    ~OfficeServerRenderer() override;

    bool Convert(const QString& input, const QString& output, RenderFormat format, QString* error) override;
    // Convert in two steps, so that several offices work at once: Begin
    // hands the file over and returns; Finish waits for the answer and gives
    // Convert's result. One conversion at a time: each Begin has its Finish.
    void Begin(const QString& input, const QString& output, RenderFormat format);
    bool Finish(QString* error);
    // A begun conversion waits for its Finish.
    bool Busy() const { return pending_ != nullptr; }
    // Whether Finish would not wait, after waiting up to milliseconds.
    bool Answered(int milliseconds);
    // Starts the office without waiting for it (the template dialog opens).
    void WarmUp() override;
    // Ends the office now; the next conversion starts it again.
    void Stop();
    // Tells the office to end without waiting for it (Stop then waits), so
    // that several offices end at once.
    void StopSoon();

    // Ready for a conversion, or starting.
    bool Running() const;
    // The office's process id (its process group); 0 when none is running.
    qint64 OfficeProcessId() const { return officePid_; }
    // How often the office was started.
    int Starts() const { return starts_; }
    // Whether conversions go to the one-shot renderer for the rest of the
    // run, because the office could not be started; and why.
    bool Unavailable() const { return !unavailable_.isEmpty(); }
    QString UnavailableReason() const { return unavailable_; }

    void SetProgram(const QString& soffice) { soffice_ = soffice; }
    // $TAVIX_PYTHON, else Debian's /usr/bin/python3 (where python3-uno is), else "python3".
    static QString DefaultPython();
    void SetPython(const QString& python) { python_ = python; }
    // The helper's text (tests speak the protocol with a stand-in).
    void SetHelperScript(const QString& script) { script_ = script; }
    // For one conversion, the office's start included.
    void SetTimeLimit(int milliseconds) { timeLimit_ = milliseconds; }
    // An office left without work this long is ended (0: never).
    void SetIdleTime(int milliseconds);
    // Where conversions go when the office cannot serve; null: a one-shot
    // LibreOfficeRenderer on the same profile folder.
    void SetFallback(ReportRenderer* fallback) { fallback_ = fallback; }

    // The helper's text as the program carries it.
    static QString HelperScript();

private:
    struct Pending;
    bool Start(QString* error);
    // Reads the helper's lines until the begun conversion is answered, the
    // helper has ended or the time is up (false then).
    bool Await(qint64 until);
    // Why the helper ended before the office was ready.
    QString EndedWhy();
    // Whether some process of the office's group still runs.
    bool OfficeRuns() const;
    // Ends the office and the helper at once.
    void Kill();
    bool Fallback(const QString& input, const QString& output, RenderFormat format, QString* error);
    qint64 Now() const;

    QString profile_;
    QString soffice_;
    QString python_;
    QString script_;
    int timeLimit_ = 120000;
    std::unique_ptr<QProcess> helper_;
    bool ready_ = false;
    qint64 officePid_ = 0;
    int starts_ = 0;
    QString unavailable_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QTemporaryDir> ownProfile_;
    GroupWatch watch_;
    std::unique_ptr<QTimer> idle_;
    ReportRenderer* fallback_ = nullptr;
    std::unique_ptr<LibreOfficeRenderer> oneShot_;
    QString helperErrors_;
    QString pipe_;
    std::unique_ptr<Pending> pending_;
};

}  // namespace tavix
