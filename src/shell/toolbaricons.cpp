/*
 * Maps tool button names to pictures through one fixed table. ToolBarIcon looks the button up,
 * tries the desktop theme's name and falls back to the drawing in the program's resources.
 * ChooseIconTheme prepares the theme those lookups use, so it has to run first.
 */
#include "shell/toolbaricons.h"

#include <QDir>

namespace tavix {

const QList<ToolBarIconName>& ToolBarIconNames() {
    // Built at the first call and kept until the program ends, so the pointers Find returns into
    // it stay good.
    static const QList<ToolBarIconName> names = {
        {"New", "document-new", "document-new"},
        {"Open", "document-open", "document-open"},
        {"Save", "document-save", "document-save"},
        {"Db", nullptr, "order-db"},
        {"Print", "document-print", "document-print"},
        {"Preview", "document-print-preview", "document-print-preview"},
        {"Cut", "edit-cut", "edit-cut"},
        {"ClipCopy", "edit-copy", "edit-copy"},
        {"Paste", "edit-paste", "edit-paste"},
        {"RowInsert", nullptr, "row-insert"},
        {"RowDelete", nullptr, "row-delete"},
        {"btnSheet", nullptr, "sheet-create"},
        {"RefBtn", nullptr, "table-reference"},
        {"btnChild", "go-down", "go-down"},
        {"Parent", "go-up", "go-up"},
        {"Find", "edit-find", "edit-find"},
        {"btnView", nullptr, "tree-view"},
        {"btnRight", "format-justify-right", "format-justify-right"},
        {"btnCenter", "format-justify-center", "format-justify-center"},
        {"btnLeft", "format-justify-left", "format-justify-left"},
        {"btnDecdown", nullptr, "decimals-down"},
        {"btnDecup", nullptr, "decimals-up"},
        {"BtnAppend", nullptr, "rounding"},
        {"btnProp", nullptr, "formula"},
        {"Tmp", nullptr, "row-template"},
    };
    return names;
}

namespace {

// The comparison is exact, including case: "BtnAppend" is found, "btnAppend" is not and gives
// null.
const ToolBarIconName* Find(const QString& button) {
    for (const ToolBarIconName& n : ToolBarIconNames())
        if (button == QLatin1String(n.Button)) return &n;
    return nullptr;
}

}  // namespace

QIcon OwnToolBarIcon(const QString& button) {
    const ToolBarIconName* n = Find(button);
    // For "Db" this is ":/toolbar/order-db.svg"; an unknown button gets a null icon.
    return n ? QIcon(QStringLiteral(":/toolbar/%1.svg").arg(QLatin1String(n->Own))) : QIcon();
}

QIcon ToolBarIcon(const QString& button) {
    const ToolBarIconName* n = Find(button);
    if (!n) return QIcon();
    QIcon own = OwnToolBarIcon(button);
    // No freedesktop name, as for "RowInsert": the theme is not asked at all.
    if (!n->Theme) return own;
    // Only the exact name: Qt's shortening of a missing "format-justify-left"
    // to "format" would bring a picture of something else.
    const QString theme = QString::fromLatin1(n->Theme);
    return QIcon::hasThemeIcon(theme) ? QIcon::fromTheme(theme) : own;
}

void ChooseIconTheme() {
    const QString theme = QIcon::themeName();
    // A real theme set by the desktop is left alone; only an empty name or the bare "hicolor" goes
    // on to the search.
    if (!theme.isEmpty() && theme != QLatin1String("hicolor")) return;
    for (const QString& root : QIcon::themeSearchPaths()) {
        // The index file marks an installed theme; a directory alone is not enough. The first hit
        // ends the search, and without one the theme name stays as it was.
        if (QDir(root).exists(QStringLiteral("Adwaita/index.theme"))) {
            QIcon::setThemeName(QStringLiteral("Adwaita"));
            return;
        }
    }
}

}  // namespace tavix
