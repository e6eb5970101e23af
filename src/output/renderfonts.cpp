/*
 * Maps font names found in templates to installed faces through a fontconfig file of its own, and
 * foretells which names of a workbook end in the fallback face. The file's text is generated from
 * one mapping table and saved again just when its bytes differ. Its path goes two ways: into the
 * environment of renderer processes, and into a separate FcConfig on which names are matched. Both
 * ways load the same rules, so the forecast follows what the renderer does. The names themselves
 * come from a walk over the workbook's XML parts.
 */
#include "output/renderfonts.h"

#include <QDir>
#include <QFile>

#include <fontconfig/fontconfig.h>
#include <pugixml.hpp>

#include <cstring>
#include <memory>
#include <set>

#include "output/renderer.h"
#include "output/safefile.h"
#include "output/zipparts.h"

namespace tavix {

const std::vector<FontMapping>& TemplateFontMappings() {
    static const std::vector<FontMapping> mappings = {
        {"ＭＳ 明朝", "IPAMincho"},       {"MS Mincho", "IPAMincho"},   {"ＭＳ Ｐ明朝", "IPAPMincho"},
        {"MS PMincho", "IPAPMincho"},     {"ＭＳ ゴシック", "IPAGothic"}, {"MS Gothic", "IPAGothic"},
        {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"MS PGothic", "IPAPGothic"},
    };
    return mappings;
}

namespace {

QString Escaped(const char* text) { return QString::fromUtf8(text).toHtmlEscaped(); }

// The mapping rules stand before the include, so they apply ahead of the system's. Prepending with
// strong binding puts the mapped face in front of the requested name: a request for "MS Mincho"
// becomes "IPAMincho", then "MS Mincho", which still serves if the first is not installed. The
// text must stay the same from run to run, because RendererFontConfig compares it byte by byte.
QByteArray ConfigText() {
    QString text = QStringLiteral(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        "<!-- Written by Tavix for its renderer only. -->\n<fontconfig>\n");
    for (const FontMapping& m : TemplateFontMappings())
        text += QStringLiteral("  <match target=\"pattern\"><test qual=\"any\" name=\"family\"><string>%1</string></test>"
                               "<edit name=\"family\" mode=\"prepend\" binding=\"strong\"><string>%2</string></edit>"
                               "</match>\n")
                    .arg(Escaped(m.Name), Escaped(m.Face));
    text += QStringLiteral("  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n</fontconfig>\n");
    return text.toUtf8();
}

// Family names compare as fontconfig compares them: ASCII blanks and letter case aside.
bool SameFamily(const char* a, const char* b) {
    // Gives the next character that counts, in lower case, or zero at the end. "MS Mincho" and
    // "msmincho" thus yield the same sequence.
    auto next = [](const char*& p) {
        while (*p == ' ') ++p;
        const char c = *p;
        // At the terminating zero the pointer stays put, so it cannot run past the string.
        if (c) ++p;
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    for (;;) {
        const char x = next(a), y = next(b);
        if (x != y) return false;
        if (!x) return true;
    }
}

// A face can carry several family names, for example one per language, so all are kept. File stays
// empty when nothing was matched.
struct Match {
    std::vector<std::string> Families;
    std::string File;
};

// Substitution by the configuration must come first, then the defaults, then the match, as
// fontconfig requires. FcFontMatch returns the nearest font it has, so getting one does not show
// that the family exists; FontsWithoutFace has to compare the names.
Match MatchFamily(FcConfig* config, const std::string& family) {
    Match m;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* font = FcFontMatch(config, pattern, &result)) {
        FcChar8* value = nullptr;
        // The strings belong to the font pattern and must be copied before it is destroyed below.
        for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &value) == FcResultMatch; ++i)
            m.Families.emplace_back(reinterpret_cast<const char*>(value));
        if (FcPatternGetString(font, FC_FILE, 0, &value) == FcResultMatch) m.File = reinterpret_cast<const char*>(value);
        FcPatternDestroy(font);
    }
    FcPatternDestroy(pattern);
    return m;
}

}  // namespace

QString RendererFontConfig(const QString& cacheFolder, QString* error) {
    const QString folder = cacheFolder + QStringLiteral("/fonts");
    const QString path = folder + QStringLiteral("/fonts.conf");
    const QByteArray text = ConfigText();
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == text) return path;
    existing.close();
    if (!QDir().mkpath(folder)) {
        if (error) *error = folder + QStringLiteral(": フォルダを作れません");
        return {};
    }
    QString why;
    if (!SaveFileSafely(path, text.toStdString(), &why)) {
        if (error) *error = why;
        return {};
    }
    return path;
}

QProcessEnvironment RendererEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Written once per process; a later change of the program rewrites it.
    static const QString config = RendererFontConfig(TavixCacheFolder());
    // An empty path means the file could not be written; the process then runs with the inherited
    // font setup. As the path is a static, that outcome holds until this process ends.
    if (!config.isEmpty()) env.insert(QStringLiteral("FONTCONFIG_FILE"), config);
    return env;
}

std::vector<std::string> WorkbookFontNames(const ZipParts& parts) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    // The set decides whether a name is new, the vector keeps the order of first appearance. A
    // missing attribute arrives as an empty string and is dropped here.
    auto add = [&](const char* name) {
        if (*name && seen.insert(name).second) names.emplace_back(name);
    };
    for (const std::string& part : parts.Names) {
        // Compares the last ten characters: "xl/styles.xml" has 13, so the comparison starts at
        // index 3.
        const bool styles = part.size() >= 10 && part.compare(part.size() - 10, 10, "styles.xml") == 0;
        const bool strings = part.find("sharedStrings") != std::string::npos || part.find("/worksheets/") != std::string::npos;
        const bool drawing = part.find("/drawings/") != std::string::npos && part.find("/_rels/") == std::string::npos;
        if (!styles && !strings && !drawing) continue;
        const std::string& bytes = parts.Bytes.at(part);
        pugi::xml_document doc;
        // A part that does not parse adds no names; the other parts are still read.
        if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default)) continue;
        for (pugi::xml_node n = doc.first_child(); n;) {
            if (n.type() == pugi::node_element) {
                const char* name = n.name();
                // Cuts off the namespace prefix, since files may choose it freely: "a:latin" is
                // compared as "latin".
                const char* colon = std::strrchr(name, ':');
                const char* local = colon ? colon + 1 : name;
                // <font><name val=...> in the styles, <rPr><rFont val=...> in rich text runs, and the
                // typefaces of text in drawings ("+mn-lt" and the like name the theme's, not a font).
                if (styles && std::strcmp(local, "name") == 0) add(n.attribute("val").value());
                if (strings && std::strcmp(local, "rFont") == 0) add(n.attribute("val").value());
                if (drawing && (!std::strcmp(local, "latin") || !std::strcmp(local, "ea") || !std::strcmp(local, "cs")) &&
                    n.attribute("typeface").value()[0] != '+')
                    add(n.attribute("typeface").value());
            }
            // Goes down first, then sideways, then up to the nearest ancestor with a next sibling.
            // Without recursion, deeply nested XML costs no call stack.
            if (n.first_child()) n = n.first_child();
            else {
                while (n && !n.next_sibling()) n = n.parent();
                if (!n) break;
                n = n.next_sibling();
            }
        }
    }
    return names;
}

// An empty list can also mean that the configuration could not be written or loaded, in which case
// no name is judged.
QStringList FontsWithoutFace(const std::vector<std::string>& names) {
    QStringList missing;
    if (names.empty()) return missing;
    const QString path = RendererFontConfig(TavixCacheFolder());
    std::unique_ptr<FcConfig, void (*)(FcConfig*)> config(FcConfigCreate(), FcConfigDestroy);
    if (!config || path.isEmpty() ||
        !FcConfigParseAndLoad(config.get(), reinterpret_cast<const FcChar8*>(QFile::encodeName(path).constData()), FcTrue) ||
        !FcConfigBuildFonts(config.get()))
        return missing;
    // What a name without any face of its own gets.
    const Match fallback = MatchFamily(config.get(), "Tavix No Such Font");
    for (const std::string& name : names) {
        const Match m = MatchFamily(config.get(), name);
        bool found = false;
        for (const std::string& f : m.Families) {
            if (SameFamily(f.c_str(), name.c_str())) found = true;
            for (const FontMapping& map : TemplateFontMappings())
                if (SameFamily(map.Name, name.c_str()) && SameFamily(map.Face, f.c_str())) found = true;
        }
        // A different family name alone is not enough to report a font. If a system alias leads to
        // another file than the fallback's, the name counts as having a face; a mapped name counts
        // as found when its mapped face is what came back.
        if (!found && (m.File.empty() || m.File == fallback.File)) missing << QString::fromStdString(name);
    }
    return missing;
}

}  // namespace tavix
