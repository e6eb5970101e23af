// The office as a process group that ends whole, and the private folders a
// render works in. The office starts further processes of its own (soffice
// is a script that starts oosplash, which starts soffice.bin), so it runs in
// a session of its own and is ended as a group: on a time-out, on a failure,
// and when this program ends, however it ends (a watcher outside the group
// ends it when this process is gone). Work folders are 0700, named after the
// process that made them, removed only once the office is gone, and those
// that a process no longer running left behind go at the next render.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QProcess;
class QTemporaryDir;

namespace tavix {

// p starts its program in a new session (its own process group, out of reach
// of the terminal's signals); the group's id is then p's process id.
void StartInOwnSession(QProcess& p);

// Why a program did not start, in Japanese (QProcess says it in English).
QString StartFailureText(const QString& program, const QProcess& p);

// Sends the group SIGKILL and waits up to waitMs until none of it runs
// (zombies count as gone). False when some member still runs.
bool EndProcessGroup(qint64 group, int waitMs = 5000);
// Whether some member of the group runs (with mark: one whose command line holds it).
bool ProcessGroupRuns(qint64 group, const QByteArray& mark = {});

// Ends a process group when this process ends without saying it may stay: a
// shell outside the group that ignores the terminal's signals and reads a
// pipe only this process writes; the pipe's end without "done" means this
// process is gone.
class GroupWatch {
public:
    GroupWatch();
    ~GroupWatch();  // Release()
    GroupWatch(const GroupWatch&) = delete;
    GroupWatch& operator=(const GroupWatch&) = delete;

    bool Watch(qint64 group);
    // The group is over (ended and waited for): the watcher leaves.
    void Release();
    // The group could not be ended: the watcher stays until this program
    // ends, and then ends it.
    void Abandon();

private:
    std::unique_ptr<QProcess> shell_;
};

// A new private work folder <temp>/<prefix>-<pid>-<start>-XXXXXX, after the
// leftovers of prefix are removed; invalid (see its errorString) when it
// cannot be made.
std::unique_ptr<QTemporaryDir> NewWorkFolder(const QString& prefix);
// Removes the work folders of prefix, owned by this user, whose process no
// longer runs.
void RemoveLeftWorkFolders(const QString& prefix);

}  // namespace tavix
