/*
 * Runs a script of steps inside the program's own event loop by polling with a timer. Each tick
 * looks at the current step, tries it, and either moves on or leaves it in place for the next
 * tick, so waiting never blocks the loop that must create the awaited widget. Widgets are looked
 * up afresh on every try, and keys go straight to them as Qt events. A step that fails or takes
 * too long ends the process.
 */
#include "testdrive.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "document/commands/commandtable.h"
#include "document/documentwindow.h"
#include "shell/mdiform.h"

namespace tavix {

namespace {

constexpr int TickMs = 20;
constexpr qint64 GiveUpMs = 20000;

// Takes the first match in a visible top-level window. Null is no error here: "wait" and "focus"
// try again on the next tick.
QWidget* VisibleWidget(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        if (top->objectName() == name) return top;
        for (QWidget* w : top->findChildren<QWidget*>(name))
            if (w->isVisible()) return w;
    }
    return nullptr;
}

// When Qt reports no focus widget, a modal dialog is preferred over the active window, and the
// child that window remembers as focused over the window itself.
QWidget* FocusTarget() {
    if (QWidget* w = QApplication::focusWidget()) return w;
    if (QWidget* modal = QApplication::activeModalWidget()) return modal->focusWidget() ? modal->focusWidget() : modal;
    if (QWidget* active = QApplication::activeWindow()) return active->focusWidget() ? active->focusWidget() : active;
    return nullptr;
}

// sendEvent delivers before it returns, so both events can live on the stack.
void SendKey(QWidget* to, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(to, &release);
}

class Drive : public QObject {
public:
    // Trimming drops spaces at the end of typed text, and a line of spaces alone becomes an
    // unknown step.
    Drive(TMDIForm& frame, const QString& steps) : QObject(&frame), frame_(frame) {
        for (const QString& line : steps.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) steps_ << line.trimmed();
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
        timer_.start(TickMs);
        clock_.start();
    }

private:
    // Does not return, so callers use their pointers afterwards unchecked. _Exit runs no
    // destructors and need not flush stdio, hence the explicit flushes.
    void GiveUp(const QString& why) {
        std::fprintf(stderr, "tavix: --test-drive: step %d \"%s\": %s\n", next_ + 1, qPrintable(steps_.value(next_)),
                     qPrintable(why));
        std::fflush(stderr);
        std::fflush(stdout);
        std::_Exit(3);
    }

    // One step (or one character of a typed text) per tick, so that posted
    // events, focus changes and dialogs settle in between.
    void Tick() {
        if (busy_) return;  // a step's own dialog runs the loop again
        if (next_ >= steps_.size()) {
            timer_.stop();
            return;
        }
        const QString step = steps_[next_];
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        const QString arg = step.section(QLatin1Char(' '), 1);
        // The clock restarts only when a step completes. Typing takes one tick per character, so
        // at 20 ms a text of about 1000 characters reaches the 20000 ms limit.
        if (clock_.elapsed() > GiveUpMs) GiveUp(QStringLiteral("did not happen in time"));
        bool done = true;
        busy_ = true;
        if (verb == QLatin1String("wait") || verb == QLatin1String("focus")) {
            QWidget* w = VisibleWidget(arg);
            done = w != nullptr;
            if (w && verb == QLatin1String("focus")) {
                w->window()->activateWindow();
                QApplication::setActiveWindow(w->window());
                w->setFocus(Qt::OtherFocusReason);
            }
        } else if (verb == QLatin1String("type")) {
            QWidget* to = FocusTarget();
            if (!to) GiveUp(QStringLiteral("nothing has the focus"));
            const QChar c = arg.at(typed_);
            const ushort u = c.toUpper().unicode();
            // Qt's letter key codes are the capitals: "a" is sent as key 0x41 with text "a".
            // Characters outside printable ASCII get key 0 and are carried by the text alone.
            SendKey(to, u >= 0x20 && u < 0x7f ? int(u) : 0, Qt::NoModifier, QString(c));
            done = ++typed_ >= arg.size();
        } else if (verb == QLatin1String("key")) {
            const QKeySequence seq = QKeySequence::fromString(arg, QKeySequence::PortableText);
            if (seq.isEmpty()) GiveUp(QStringLiteral("no such key"));
            QWidget* to = FocusTarget();
            if (!to) GiveUp(QStringLiteral("nothing has the focus"));
            // Only the first combination of a sequence is sent.
            const QKeyCombination k = seq[0];
            SendKey(to, k.key(), k.keyboardModifiers(), k.key() == Qt::Key_Return ? QStringLiteral("\r") : QString());
        } else if (verb == QLatin1String("command")) {
            // The script names the command; the table runs it by its id.
            const CommandRow* row = FindCommand(arg.toStdString());
            if (!row) GiveUp(QStringLiteral("no such command"));
            frame_.Commands().Run(row->Id);
        } else if (verb == QLatin1String("autosave-every")) {
            // The windows' own timers, sooner: what they write is what the
            // minutes of the setting would have written.
            bool number = false;
            const int ms = arg.toInt(&number);
            if (!number || ms <= 0) GiveUp(QStringLiteral("not a number of milliseconds"));
            int timers = 0;
            for (DocumentWindow* w : frame_.DocumentWindows())
                if (auto* t = w->findChild<QTimer*>(QStringLiteral("AutosaveTimer"))) {
                    // Restarts the timer with the new interval; windows opened later keep their
                    // own.
                    t->start(ms);
                    ++timers;
                }
            if (timers == 0) GiveUp(QStringLiteral("no document window has an autosave timer"));
        } else if (verb == QLatin1String("say")) {
            std::printf("%s\n", qPrintable(arg));
            std::fflush(stdout);
        } else {
            GiveUp(QStringLiteral("unknown step"));
        }
        busy_ = false;
        // An unfinished step keeps its index, typing position and running clock.
        if (done) {
            ++next_;
            typed_ = 0;
            clock_.restart();
        }
    }

    TMDIForm& frame_;
    QStringList steps_;
    QTimer timer_;
    QElapsedTimer clock_;
    int next_ = 0;
    int typed_ = 0;
    bool busy_ = false;
};

}  // namespace

// The frame, as QObject parent, deletes the object.
void StartTestDrive(TMDIForm& frame, const QString& steps) { new Drive(frame, steps); }

}  // namespace tavix
