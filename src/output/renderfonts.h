// The faces the renderer prints templates in. Japanese templates name the
// fonts of Windows (ＭＳ 明朝, ＭＳ Ｐゴシック ...), which a Linux machine does
// not have; left to the usual fallback their cells print in a Latin sans face
// with kana and kanji borrowed from whatever Japanese face comes first. The
// renderer gets a fontconfig file of its own (nothing of the user's desktop
// changes) that maps those names to the IPA faces, so a cell prints in one
// face, digits and Latin letters included.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace tavix {

struct ZipParts;

struct FontMapping {
    const char* Name;  // as templates carry it
    const char* Face;  // the installed family it prints in
};
const std::vector<FontMapping>& TemplateFontMappings();

// The renderer's fontconfig file: the system's configuration with the
// mappings first. Written under cacheFolder when missing or different; its
// path, or empty with the reason.
QString RendererFontConfig(const QString& cacheFolder, QString* error = nullptr);

// The environment a renderer process runs in: this process's, with the
// renderer's fontconfig file (under the Tavix cache folder).
QProcessEnvironment RendererEnvironment();

// The font names a workbook's styles, rich texts and drawings' text carry,
// each once, in the order they first appear.
std::vector<std::string> WorkbookFontNames(const ZipParts& parts);

// Of names, those the renderer's configuration gives no face of their own:
// neither installed, nor mapped, nor an alias of the system's; they print in
// the fallback face.
QStringList FontsWithoutFace(const std::vector<std::string>& names);

}  // namespace tavix
