// Shows the table reference window on an installation with its first
// master group selected and saves a picture of it, window frame included
// (run under a window manager, as scripts/screenshot does).
//
//   tavix-reference-screenshot INSTALLATION OUT.png
#include <QApplication>
#include <QFont>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

#include "definitions/database.h"
#include "definitions/settings.h"
#include "reference/master.h"

using namespace tavix;

int main(int argc, char** argv) {
    // Comes before the argument check because QApplication takes its own options out of argc and
    // argv.
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tavix-reference-screenshot INSTALLATION OUT.png\n");
        return 64;
    }
    // Used when the Windows fonts are not installed, so the window still gets Japanese fonts of a
    // similar design.
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    // A size in pixels keeps the text the same on screens of any DPI.
    font.setPixelSize(12);
    app.setFont(font);

    TSettings settings;
    settings.ReadAtStartup(QString::fromLocal8Bit(argv[1]));
    TDBConnection db;
    QString error;
    if (!db.OpenUserDb(settings, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TMaster master(db);
    master.move(40, 40);
    master.resize(900, 380);
    master.ShowWindow();
    // With an empty tree, or a first entry without children, the picture is taken with nothing
    // selected here.
    if (QTreeWidgetItem* top = master.trvFilter->topLevelItem(0); top && top->childCount() > 0) {
        QTreeWidgetItem* group = top->child(0);
        group->setExpanded(true);
        master.trvFilter->setCurrentItem(group);
        master.grdMaster->selectRow(2);
        master.grdMaster->setFocus();
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    // Stays 1 unless the picture is saved.
    int rc = 1;
    // The delay leaves time for the window manager to add the frame and for painting to finish. It
    // runs inside exec, so the captured locals are still alive.
    QTimer::singleShot(1200, &master, [&] {
        const QRect r = master.frameGeometry();
        // Grabs from the screen, as grabbing the widget would leave out the frame.
        const QPixmap shot = master.screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
        rc = shot.save(out) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return rc;
}
