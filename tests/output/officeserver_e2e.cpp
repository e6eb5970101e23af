// The kept LibreOffice for real: two conversions on one start, and no office
// left once the renderer goes (its destructor stops it as the program's exit does).
#include <QFile>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "output/officeserver.h"
#include "../qt_printers.h"

namespace tavix {
namespace {

bool ProcessGone(qint64 pid) {
    for (int i = 0; i < 100; ++i) {
        if (!QFile::exists(QStringLiteral("/proc/%1").arg(pid))) return true;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        // A zombie has ended; only its parent's wait is missing.
        if (status.open(QIODevice::ReadOnly) && status.readAll().contains("State:\tZ")) return true;
        QThread::msleep(50);
    }
    return false;
}

TEST(OfficeServerWithLibreOffice, ConvertsTwiceOnOneStartAndLeavesNoOfficeBehind) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString input = QStringLiteral(TAVIX_SAMPLE_DIR) + QStringLiteral("/見積書.xlsx");
    qint64 office = 0;
    {
        OfficeServerRenderer server(dir.filePath("profile"));
        server.WarmUp();
        for (int i = 0; i < 2; ++i) {
            const QString out = dir.filePath(QStringLiteral("out%1.pdf").arg(i));
            QString error;
            ASSERT_TRUE(server.Convert(input, out, RenderFormat::Pdf, &error)) << error.toStdString();
            QPdfDocument pdf;
            ASSERT_EQ(pdf.load(out), QPdfDocument::Error::None);
            EXPECT_GT(pdf.pageCount(), 0);
        }
        EXPECT_FALSE(server.Unavailable()) << server.UnavailableReason().toStdString();
        EXPECT_EQ(server.Starts(), 1);
        office = server.OfficeProcessId();
        ASSERT_GT(office, 0);
        EXPECT_TRUE(QFile::exists(QStringLiteral("/proc/%1").arg(office)));

    }
    EXPECT_TRUE(ProcessGone(office)) << "destroyed";
}

}  // namespace
}  // namespace tavix
