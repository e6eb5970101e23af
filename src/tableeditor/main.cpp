// tavixed: the table editor of the installation's data database.
#include "tableeditor/frmmain.h"
#include "tableeditor/startup.h"

#include "definitions/translations.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

using namespace tavix::tableeditor;

namespace {

void Usage() { std::fprintf(stderr, "usage: tavixed [--folder DIR]\n"); }

}  // namespace

int main(int argc, char** argv) {
    tavix::JapaneseSystemLocale japanese;
    QApplication app(argc, argv);
    japanese.Restore();
    app.setApplicationName(QStringLiteral("Tavixed"));
    ApplyFonts();
    // Qt's own texts (an editor's context menu, standard buttons) in Japanese,
    // whatever the locale; the same catalogue the editor loads.
    tavix::InstallQtTranslations(app);

    QString folderOption;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--folder") && i + 1 < args.size()) {
            folderOption = args[++i];
        } else {
            Usage();
            return 64;
        }
    }
    const QString folder = ProgramFolderFor(folderOption, QCoreApplication::applicationDirPath(), QDir::currentPath());
    TfrmMain frmMain(folder);
    frmMain.FormLoad();
    frmMain.show();
    return app.exec();
}
