#include "definitions/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <clocale>

namespace tavix {

QtTranslations InstallQtTranslations(QCoreApplication& app, const QString& from) {
    // Done before the load, so the locale is Japanese even when no catalogue is found.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    QtTranslations result;
    const QString folder = from.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : from;
    auto* translator = new QTranslator(&app);
    // "qt_ja" is the catalogue that pulls in qtbase_ja and the other modules' files.
    if (!translator->load(QStringLiteral("qt_ja"), folder) || !QCoreApplication::installTranslator(translator)) {
        // The application is its parent and would otherwise keep the unused object until exit.
        delete translator;
        result.Problem = folder + QStringLiteral("/qt_ja.qm を読み込めません");
        return result;
    }
    result.Translator = translator;
    return result;
}

JapaneseSystemLocale::JapaneseSystemLocale()
    : old_(qgetenv("LC_ALL")), had_(qEnvironmentVariableIsSet("LC_ALL")) {
    qputenv("LC_ALL", "ja_JP.UTF-8");
}

JapaneseSystemLocale::~JapaneseSystemLocale() { Restore(); }

void JapaneseSystemLocale::Restore() {
    if (restored_) return;
    restored_ = true;
    (void)QLocale::system();  // taken now, while the environment says Japanese
    if (had_) qputenv("LC_ALL", old_);
    else qunsetenv("LC_ALL");
    // The application object set the C library's locale from the changed
    // environment (or failed to, where ja_JP is not installed).
    std::setlocale(LC_ALL, "");
}

}  // namespace tavix
