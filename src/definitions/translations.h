// Qt's own Japanese texts (file dialogs, message boxes, the context menus of
// line edits, input-method menus) whatever the user's locale: the program
// speaks Japanese everywhere, as on a Japanese desktop. Needs only Qt Core,
// so every program of the product can call it right after its application.
#pragma once

#include <QByteArray>
#include <QString>

class QCoreApplication;
class QTranslator;

namespace tavix {

struct QtTranslations {
    QTranslator* Translator = nullptr;  // installed on the application, owned by it; null when none loaded
    QString Problem;                     // why nothing was loaded (the file looked for)
};

// Loads "qt_ja" from Qt's translations folder (Debian: qt6-translations-l10n)
// or the folder given, installs it and makes Japanese the default locale
// (dates and sizes in the file dialogs).
QtTranslations InstallQtTranslations(QCoreApplication& app, const QString& folder = QString());

// Qt takes the system locale, by which its file dialogs write sizes
// ("879 バイト"), from the environment once, while the application object is
// made. Made just before it, this makes that locale Japanese; Restore() (or
// the end of this object), right after it, puts the environment and the C
// library's locale back as they were, so programs started later (the office
// that renders reports) get the user's own.
class JapaneseSystemLocale {
public:
    JapaneseSystemLocale();
    ~JapaneseSystemLocale();
    JapaneseSystemLocale(const JapaneseSystemLocale&) = delete;
    JapaneseSystemLocale& operator=(const JapaneseSystemLocale&) = delete;
    void Restore();

private:
    QByteArray old_;
    bool had_ = false;
    bool restored_ = false;
};

}  // namespace tavix
