// The renderer's fonts: the names of Japanese templates printed in the IPA
// faces, the font names a workbook carries, and the names left without a face.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "output/renderfonts.h"
#include "output/zipparts.h"

namespace tavix {
namespace {

// Checks how font names travel from a workbook to the renderer: which names have a face, which
// face fontconfig picks for a template's name, and which names are collected from the workbook
// parts. The first two tests ask the fonts installed on the machine, so they need the IPA faces,
// and the second also needs the fc-match program. The third works on XML parts held in memory and
// needs neither.
TEST(RenderFontsTest, TemplateFontNamesPrintInTheirIpaFaceAndUnknownNamesAreTold) {
    struct Case {
        const char* Name;
        bool HasFace;
    };
    const std::vector<Case> cases = {
        {"ＭＳ 明朝", true},  {"ＭＳ Ｐ明朝", true},   {"MS Mincho", true},  {"MS PMincho", true},
        {"ＭＳ ゴシック", true}, {"ＭＳ Ｐゴシック", true}, {"MS Gothic", true}, {"ms pgothic", true},
        {"IPAGothic", true},  {"DejaVu Sans", true}, {"Tavix 無い書体", false}, {"HG正楷書体-PRO", false},
    };
    std::vector<std::string> names;
    QStringList expected;
    // Names without a face are expected in the order they were given, so both lists are filled in
    // one pass. The lower-case "ms pgothic" among the cases shows that the spelling need not match
    // in case.
    for (const Case& c : cases) {
        names.emplace_back(c.Name);
        if (!c.HasFace) expected << QString::fromUtf8(c.Name);
    }
    EXPECT_EQ(FontsWithoutFace(names), expected);
    EXPECT_TRUE(FontsWithoutFace({}).isEmpty());
}

TEST(RenderFontsTest, TheRendererFindsTheMappingThroughItsOwnFontconfigFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    const QString path = RendererFontConfig(dir.path(), &error);
    ASSERT_FALSE(path.isEmpty()) << error.toStdString();
    EXPECT_EQ(RendererFontConfig(dir.path(), &error), path) << "an unchanged file is kept";
    const QProcessEnvironment env = RendererEnvironment();
    EXPECT_TRUE(QFile::exists(env.value(QStringLiteral("FONTCONFIG_FILE"))));
    // What fontconfig itself answers a process started with that environment.
    for (const FontMapping& m : TemplateFontMappings()) {
        QProcess fc;
        // Setting a process environment replaces the inherited one entirely, so it starts as a
        // copy of the system's and only the fontconfig variable is changed.
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("FONTCONFIG_FILE"), path);
        fc.setProcessEnvironment(e);
        fc.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{family}"), QString::fromUtf8(m.Name)});
        ASSERT_TRUE(fc.waitForFinished(30000));
        // fc-match answers with its nearest font even for a name it doesn't know, so only the
        // family itself proves the mapping. A font may report several family names separated by
        // commas; one of them has to be the mapped face.
        EXPECT_TRUE(QString::fromUtf8(fc.readAllStandardOutput()).split(QLatin1Char(',')).contains(QString::fromUtf8(m.Face)))
            << m.Name;
    }
}

TEST(RenderFontsTest, AWorkbooksFontNamesComeFromItsStylesRichTextRunsAndDrawings) {
    ZipParts parts;
    auto put = [&](const std::string& name, const std::string& bytes) {
        parts.Names.push_back(name);
        parts.Bytes[name] = bytes;
    };
    const std::string main = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    // One font name stands here twice but is expected once. The cellStyle's name attribute is no
    // font and must not be picked up.
    put("xl/styles.xml", "<styleSheet " + main + "><fonts><font><sz val=\"11\"/><name val=\"ＭＳ Ｐゴシック\"/></font>"
                         "<font><b/><name val=\"ＭＳ 明朝\"/></font><font><name val=\"ＭＳ Ｐゴシック\"/></font></fonts>"
                         "<cellStyles><cellStyle name=\"標準\"/></cellStyles></styleSheet>");
    // The elements carry a prefix here and none in the other spreadsheet parts, so the search
    // cannot depend on the literal tag text.
    put("xl/sharedStrings.xml", "<x:sst xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:si><x:r>"
                                "<x:rPr><x:rFont val=\"游明朝\"/></x:rPr><x:t>見積</x:t></x:r></x:si></x:sst>");
    put("xl/worksheets/sheet1.xml", "<worksheet " + main + "><sheetData><row><c t=\"inlineStr\"><is><r><rPr>"
                                    "<rFont val=\"Arial\"/></rPr><t>A</t></r></is></c></row></sheetData></worksheet>");
    put("xl/theme/theme1.xml", "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
                               "<a:font name=\"Theme Only\"/></a:theme>");
    // Of the three typefaces only the middle one is a name: "+mn-lt" refers to the theme's font
    // and the last is empty.
    put("xl/drawings/drawing1.xml",
        "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><xdr:sp><xdr:txBody><a:p><a:r><a:rPr>"
        "<a:latin typeface=\"+mn-lt\"/><a:ea typeface=\"HG正楷書体-PRO\"/><a:cs typeface=\"\"/></a:rPr>"
        "<a:t>印</a:t></a:r></a:p></xdr:txBody></xdr:sp></xdr:wsDr>");
    put("xl/drawings/_rels/drawing1.xml.rels", "<Relationships><latin typeface=\"Not A Font\"/></Relationships>");
    // Not well-formed XML: it adds no name and doesn't cost the names found in the other parts.
    put("xl/broken.xml", "<styles.xml");
    // The expected order is that of the put calls, not the sorted order of the Bytes map, where
    // the drawing would come before the styles.
    EXPECT_EQ(WorkbookFontNames(parts),
              (std::vector<std::string>{"ＭＳ Ｐゴシック", "ＭＳ 明朝", "游明朝", "Arial", "HG正楷書体-PRO"}));
}

}  // namespace
}  // namespace tavix
