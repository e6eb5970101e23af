// A stand-in for soffice, as a shell script: it starts a child that hangs (as
// soffice starts oosplash and soffice.bin), notes both process ids, and then
// hangs, fails or converts as told. Tests see whether anything of it outlives
// the renderer.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QThread>

#include <csignal>
#include <functional>

#include "engine/safefile.h"

namespace tavix::testing {

struct FakeOffice {
    enum class Act { Hang, Fail, Convert };

    QString Script;   // the program to run as soffice
    QString PidFile;  // one process id a line: the hanging child, then the office itself
    QString ModeFile; // Convert: the permission bits of the folder it works in

    // Writes the script into folder.
    bool Make(const QString& folder, Act act) {
        Script = folder + QStringLiteral("/soffice");
        PidFile = folder + QStringLiteral("/office.pids");
        ModeFile = folder + QStringLiteral("/office.mode");
        QFile::remove(PidFile);
        QString text = QStringLiteral("#!/bin/sh\nsleep 600 &\necho $! >> '%1'\necho $$ >> '%1'\n").arg(PidFile);
        switch (act) {
        case Act::Hang:
            text += QStringLiteral("wait\n");
            break;
        case Act::Fail:
            text += QStringLiteral("echo 'the office gives up' >&2\nexit 3\n");
            break;
        case Act::Convert:
            // --outdir DIR ... SOURCE: DIR/<source's name>.pdf
            text += QStringLiteral(
                        "out=; prev=; for a; do [ \"$prev\" = --outdir ] && out=$a; prev=$a; src=$a; done\n"
                        "mkdir -p \"$out\" && stat -c %a \"$(dirname \"$out\")\" > '%1'\n"
                        "name=$(basename \"$src\"); printf '%%PDF-1.4 fake\\n' > \"$out/${name%.*}.pdf\"\n")
                        .arg(ModeFile);
            break;
        }
        QFile f(Script);
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.write(text.toUtf8());
        f.close();
        return f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QList<long> Pids() const {
        QList<long> pids;
        QFile f(PidFile);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.trimmed().isEmpty()) pids << line.trimmed().toLong();
        return pids;
    }
    // Process ids of the fake that still run.
    QList<long> Running() const {
        QList<long> alive;
        for (long pid : Pids())
            if (ProcessAlive(pid, 0)) alive << pid;
        return alive;
    }
    // Whatever runs of it, ended (a test that fails leaves nothing behind).
    void Clean() const {
        for (long pid : Running()) ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
};

// Polls until done() holds, up to ms milliseconds.
inline bool WaitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    return true;
}

// Work folders of prefix in folder.
inline QStringList WorkFolders(const QString& folder, const QString& prefix) {
    return QDir(folder).entryList({prefix + QStringLiteral("-*")}, QDir::Dirs | QDir::Hidden);
}

}  // namespace tavix::testing
