/*
 * Runs an external office program so that none of its processes or folders outlive their use. The
 * child starts as leader of its own session, so its pid is also the group number the other calls
 * take. That group can be probed through /proc, killed as a whole, or handed to a watcher shell
 * that kills it if this program ends first. Work folders carry the pid and start time of the
 * process that made them, which lets a later run tell abandoned ones from those in use.
 */
#include "output/officeprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "engine/safefile.h"

namespace tavix {

QString StartFailureText(const QString& program, const QProcess& p) {
    if (p.error() == QProcess::Timedout) return QStringLiteral("時間内に起動しませんでした");
    const QString path = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists()) return QStringLiteral("ファイルがありません");
    if (file.isDir()) return QStringLiteral("フォルダーです");
    if (!file.isExecutable()) return QStringLiteral("実行が許可されていません");
    return QStringLiteral("プログラムを実行できません");
}

void StartInOwnSession(QProcess& p) {
    p.setChildProcessModifier([] {
        ::setsid();
        // The office's first process goes at once when this one does; the watcher takes the rest.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
}

namespace {

// Reads state and process group from /proc/<pid>/stat.
bool ReadStat(const char* pid, char& state, long& group) {
    char path[300];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    // The fields needed stand at the front, so a line cut at 511 bytes still parses.
    char buf[512];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // pid (comm) state ppid pgrp ...: the name may hold anything, the last ')' ends it.
    const char* close = nullptr;
    // For "12 (a) b) S 1 12" the scan starts after the second ')' and gives state S, group 12.
    for (const char* p = buf; *p; ++p)
        if (*p == ')') close = p;
    if (!close) return false;
    long ppid = 0;
    return std::sscanf(close + 1, " %c %ld %ld", &state, &ppid, &group) == 3;
}

}  // namespace

bool ProcessGroupRuns(qint64 group, const QByteArray& mark) {
    if (group <= 0) return false;
    // Signal 0 only tests for existence. Any error but ESRCH, such as EPERM, means the group has
    // members, so the scan decides.
    if (::kill(static_cast<pid_t>(-group), 0) != 0 && errno == ESRCH) return false;
    // Members left as zombies (their parent gone, nobody reaping them) run no more.
    DIR* proc = ::opendir("/proc");
    // Without /proc zombies can't be told apart, so the group counts as running.
    if (!proc) return true;
    bool runs = false;
    while (dirent* e = ::readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        char state = 0;
        long g = 0;
        if (!ReadStat(e->d_name, state, g) || g != group || state == 'Z' || state == 'X') continue;
        // With a mark, a member counts only if its command line contains it, so a reused group
        // number isn't mistaken for ours.
        if (!mark.isEmpty()) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(e->d_name)));
            if (!cmdline.open(QIODevice::ReadOnly) || !cmdline.readAll().contains(mark)) continue;
        }
        runs = true;
        break;
    }
    ::closedir(proc);
    return runs;
}

// The kill is asynchronous, hence the polling every 10 ms; false means members still ran after
// waitMs. Zero must return early, as kill(0) would signal this program's own group.
bool EndProcessGroup(qint64 group, int waitMs) {
    if (group <= 0) return true;
    ::kill(static_cast<pid_t>(-group), SIGKILL);
    QElapsedTimer clock;
    clock.start();
    while (ProcessGroupRuns(group)) {
        if (clock.elapsed() >= waitMs) return false;
        QThread::msleep(10);
    }
    return true;
}

GroupWatch::GroupWatch() = default;
GroupWatch::~GroupWatch() { Release(); }

bool GroupWatch::Watch(qint64 group) {
    Release();
    if (group <= 0) return false;
    shell_ = std::make_unique<QProcess>();
    shell_->setStandardOutputFile(QProcess::nullDevice());
    shell_->setStandardErrorFile(QProcess::nullDevice());
    // The shell blocks reading a pipe whose other end this program holds. If the program dies,
    // read meets end of file, word stays empty and the group is killed; for group 4321 the target
    // is -4321.
    shell_->start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("trap '' HUP INT TERM QUIT PIPE; read word; "
                                  "[ \"$word\" = done ] || kill -s KILL -- -\"$1\" 2>/dev/null"),
                   QStringLiteral("tavix-office-watch"), QString::number(group)});
    if (!shell_->waitForStarted(5000)) {
        shell_.reset();
        return false;
    }
    return true;
}

void GroupWatch::Release() {
    if (!shell_) return;
    if (shell_->state() != QProcess::NotRunning) {
        // The word must go out before the channel closes, or the shell would take the end of file
        // for this program's death.
        shell_->write("done\n");
        shell_->closeWriteChannel();
        if (!shell_->waitForFinished(2000)) {
            shell_->kill();
            shell_->waitForFinished(1000);
        }
    }
    shell_.reset();
}

// The pipe stays open until this program ends, and then the watcher kills the group.
void GroupWatch::Abandon() {
    // Never deleted: deleting would end the watcher with this program.
    (void)shell_.release();
}

namespace {

QString FolderStem(const QString& prefix) { return prefix + QLatin1Char('-'); }

}  // namespace

std::unique_ptr<QTemporaryDir> NewWorkFolder(const QString& prefix) {
    RemoveLeftWorkFolders(prefix);
    const long pid = static_cast<long>(::getpid());
    // QTemporaryDir makes the folder 0700.
    return std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + FolderStem(prefix) +
                                           QString::number(pid) + QLatin1Char('-') +
                                           QString::number(ProcessStartTime(pid)) + QStringLiteral("-XXXXXX"));
}

void RemoveLeftWorkFolders(const QString& prefix) {
    const QString stem = FolderStem(prefix);
    const QDir temp(QDir::tempPath());
    for (const QFileInfo& info : temp.entryInfoList({stem + QStringLiteral("*")}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks)) {
        if (info.ownerId() != ::getuid()) continue;
        // <pid>-<start>-<random>
        const QStringList fields = info.fileName().mid(stem.size()).split(QLatin1Char('-'));
        if (fields.size() != 3) continue;
        bool pidOk = false, startOk = false;
        const long pid = fields[0].toLong(&pidOk);
        const unsigned long long start = fields[1].toULongLong(&startOk);
        // The start time tells the maker from a later process with the same pid; folders of live
        // processes, this one included, stay.
        if (!pidOk || !startOk || pid <= 0 || ProcessAlive(pid, start)) continue;
        QDir(info.absoluteFilePath()).removeRecursively();
    }
}

}  // namespace tavix
