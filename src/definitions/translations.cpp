/*
 * Makes Japanese the default locale, then tries one Qt catalogue and returns either the installed
 * translator or the path that failed.
 */
#include "definitions/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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

}  // namespace tavix
