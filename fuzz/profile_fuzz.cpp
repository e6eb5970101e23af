// Profile reader and writer on arbitrary file contents: no crash, values stay
// inside the read buffer, and writing one key changes no other key.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include "definitions/profile.h"
#include "definitions/settings.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "profile_fuzz: %s\n", what);
        std::abort();
    }
}

const QString& Folder() {
    static const QString folder = [] {
        const QString f = QDir::temp().filePath(QStringLiteral("tavix-profile-fuzz-%1").arg(getpid()));
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

struct Probe {
    const char* section;
    const char* key;
};
constexpr Probe Probes[] = {{"SYSTEM", "FILE"},    {"SYSTEM", "CONNECT"}, {"PRINTER", "RANGE"},
                            {"PRINTER", "DEFAULT"}, {"system", "enter2"}, {"OTHER", "ENTER"}};

// Lines without their CR LF / LF; a missing final line end does not count.
QList<QByteArray> Lines(QByteArray bytes) {
    if (bytes.endsWith('\n')) bytes.chop(1);
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    if (lines.size() == 1 && lines[0].isEmpty()) lines.clear();
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString file = QDir(Folder()).filePath(QStringLiteral("TAVIX.INI"));
    {
        QFile f(file);
        Check(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the input");
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }

    QString before[std::size(Probes)];
    for (size_t i = 0; i < std::size(Probes); ++i) {
        before[i] = tavix::ReadProfileString(file, Probes[i].section, Probes[i].key, QStringLiteral("\x01"));
        Check(before[i].size() <= 2 * tavix::ProfileValueLimit, "value longer than the read buffer");
    }

    tavix::TSettings settings;
    const QString message = settings.ReadAtStartup(Folder());
    Check(settings.BaseName == before[0] || (before[0] == QStringLiteral("\x01") && settings.BaseName.isEmpty()),
          "start-up read a different FILE");
    Check(!settings.BaseName.isEmpty() || !message.isEmpty(), "no FILE and no message");

    // Writing one key leaves every other key as it was and reads back.
    const QString value = QStringLiteral("値 %1").arg(size);
    Check(tavix::WriteProfileString(file, QStringLiteral("SYSTEM"), QStringLiteral("ENTER"), value), "write failed");
    Check(tavix::ReadProfileString(file, QStringLiteral("SYSTEM"), QStringLiteral("ENTER"), QString()) == value,
          "written value does not read back");
    for (size_t i = 0; i < std::size(Probes); ++i)
        Check(tavix::ReadProfileString(file, Probes[i].section, Probes[i].key, QStringLiteral("\x01")) == before[i],
              "a write changed another key");

    // Every other line is kept: the files differ in one run of lines, which
    // holds at most one line of the input and at most three new ones.
    QFile f(file);
    Check(f.open(QIODevice::ReadOnly), "cannot read back");
    const QList<QByteArray> a = Lines(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const QList<QByteArray> b = Lines(f.readAll());
    qsizetype head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    qsizetype tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
    Check(a.size() - head - tail <= 1, "a write dropped or changed another line");
    Check(b.size() - head - tail <= 3, "a write added too much");
    return 0;
}
