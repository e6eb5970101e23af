/*
 * Reads and sets single values in a CP932 text file of "[section]" headers and "key=value" lines.
 * Both public functions load the whole file, let Parse class its lines and note their byte
 * offsets, then look up the section and, within it, the key. Reading returns the decoded value;
 * writing splices newly encoded bytes into the original ones at those offsets, so other lines are
 * not re-encoded. Nothing is cached between calls.
 */
#include "definitions/profile.h"

#include "engine/encoding.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <string>
#include <string_view>
#include <vector>

namespace tavix {

namespace {

// Other is text without "=": lookups pass over it, but a new entry is placed after it.
enum class LineKind { Blank, Comment, Section, Entry, Other };

// The offsets count bytes in ParsedFile::Bytes, whereas Name and Value are decoded text; positions
// in one say nothing about the other.
struct Line {
    size_t Start = 0;       // first byte of the line
    size_t ContentEnd = 0;  // end of the text, before CR LF / LF
    size_t End = 0;         // after the line terminator
    LineKind Kind = LineKind::Blank;
    QString Name;   // section name or key
    QString Value;  // raw value text (trimmed) of an entry
};

// Eol follows the first terminated line and stays CR LF when the file has none.
struct ParsedFile {
    std::string Bytes;
    std::vector<Line> Lines;
    bool Clean = true;
    int FirstBadLine = 0;
    std::string Eol = "\r\n";
};

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

QString TrimBlanks(const QString& s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.mid(b, e - b);
}

// At most n code points, never splitting a surrogate pair.
QString CutToCodePoints(const QString& s, int n) {
    qsizetype i = 0;
    int count = 0;
    while (i < s.size() && count < n) {
        // A lone surrogate counts as one code point, so the loop always advances.
        i += (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ? 2 : 1;
        ++count;
    }
    return s.left(i);
}

// The order of the tests matters: ";a=b" is a comment and "[a=b" a section, although both contain
// "=".
void Classify(Line& line, const QString& text) {
    const QString t = TrimBlanks(text);
    if (t.isEmpty()) {
        line.Kind = LineKind::Blank;
    } else if (t.startsWith(u';')) {
        line.Kind = LineKind::Comment;
    } else if (t.startsWith(u'[')) {
        line.Kind = LineKind::Section;
        const qsizetype close = t.indexOf(u']');
        // Text after the bracket is ignored: in "[Main] x" close is 5, so mid(1, 4) gives "Main".
        // Without a bracket the rest of the line is the name.
        line.Name = TrimBlanks(close < 0 ? t.mid(1) : t.mid(1, close - 1));
    } else if (const qsizetype eq = t.indexOf(u'='); eq >= 0) {
        line.Kind = LineKind::Entry;
        // The first "=" divides, so "a=b=c" is key "a" with value "b=c".
        line.Name = TrimBlanks(t.left(eq));
        line.Value = TrimBlanks(t.mid(eq + 1));
    } else {
        line.Kind = LineKind::Other;
    }
}

void Parse(ParsedFile& f) {
    Cp932Decoder decoder;
    const std::string_view bytes = f.Bytes;
    bool eolTaken = false;
    size_t pos = 0;
    while (pos < bytes.size()) {
        Line line;
        line.Start = pos;
        const size_t nl = bytes.find('\n', pos);
        size_t contentEnd = nl == std::string_view::npos ? bytes.size() : nl;
        line.End = nl == std::string_view::npos ? bytes.size() : nl + 1;
        if (contentEnd > pos && bytes[contentEnd - 1] == '\r') --contentEnd;
        line.ContentEnd = contentEnd;
        // A contentEnd before nl means that a CR was stripped from this line.
        if (!eolTaken && nl != std::string_view::npos) {
            f.Eol = contentEnd < nl ? "\r\n" : "\n";
            eolTaken = true;
        }
        std::string_view raw = bytes.substr(pos, contentEnd - pos);
        // With the mark left in, a first line "[Main]" would not start with "[" and its section
        // would not be found. The offsets still include the mark, so writing keeps it.
        if (pos == 0 && raw.substr(0, Utf8Bom.size()) == Utf8Bom) raw.remove_prefix(Utf8Bom.size());
        std::string utf8;
        if (!decoder.Decode(raw, utf8) && f.Clean) {
            f.Clean = false;
            f.FirstBadLine = static_cast<int>(f.Lines.size()) + 1;
        }
        Classify(line, QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
        pos = line.End;
        f.Lines.push_back(std::move(line));
    }
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Index of the first header line of section, or -1.
int FindSection(const ParsedFile& f, const QString& section) {
    for (size_t i = 0; i < f.Lines.size(); ++i)
        if (f.Lines[i].Kind == LineKind::Section && SameName(f.Lines[i].Name, section)) return static_cast<int>(i);
    return -1;
}

// Index of the first entry of key in the section starting at header, or -1.
int FindKey(const ParsedFile& f, int header, const QString& key) {
    // header must be a real section index. The search stops at the next header, so entries under a
    // repeated section of the same name are not seen.
    for (size_t i = static_cast<size_t>(header) + 1; i < f.Lines.size(); ++i) {
        if (f.Lines[i].Kind == LineKind::Section) break;
        if (f.Lines[i].Kind == LineKind::Entry && SameName(f.Lines[i].Name, key)) return static_cast<int>(i);
    }
    return -1;
}

// One matching outer pair is removed; a single quote character or an unmatched pair stays as it
// is.
QString Unquote(const QString& v) {
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == u'"' || v.front() == u'\''))
        return v.mid(1, v.size() - 2);
    return v;
}

// 0: read, 1: missing, 2: exists but unreadable.
int ReadAll(const QString& file, std::string& out) {
    // Missing and unreadable are kept apart because the writer creates a missing file but must not
    // replace one whose content it could not read.
    QFile f(file);
    if (!f.exists()) return 1;
    if (QFileInfo(file).isDir() || !f.open(QIODevice::ReadOnly)) return 2;
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) return 2;
    out.assign(data.constData(), static_cast<size_t>(data.size()));
    return 0;
}

// Ends the unterminated last line of out; a lone CR there becomes CR LF.
void EndLine(std::string& out, const std::string& eol) {
    // Adding the full line end after a CR would give CR CR LF.
    if (!out.empty() && out.back() == '\r') {
        out += '\n';
    } else {
        out += eol;
    }
}

bool Fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

}  // namespace

QString ReadProfileString(const QString& file, const QString& section, const QString& key,
                          const QString& def, ProfileReadInfo* info) {
    ProfileReadInfo local;
    ProfileReadInfo& r = info ? *info : local;
    // Reset at the start, so on each early return the flags show how far the lookup got: file,
    // section, key.
    r = ProfileReadInfo{};
    const QString wantSection = TrimBlanks(CutToCodePoints(section, ProfileTextLimit));
    const QString wantKey = TrimBlanks(CutToCodePoints(key, ProfileTextLimit));

    ParsedFile f;
    if (ReadAll(file, f.Bytes) != 0) return def;
    r.FileFound = true;
    Parse(f);
    r.Clean = f.Clean;
    r.FirstBadLine = f.FirstBadLine;
    const int header = FindSection(f, wantSection);
    if (header < 0) return def;
    r.SectionFound = true;
    // A line such as "=x" has an empty name, which an empty key would otherwise match.
    const int entry = wantKey.isEmpty() ? -1 : FindKey(f, header, wantKey);
    if (entry < 0) return def;
    r.KeyFound = true;
    // The quotes come off before the cut, so they do not use up the limit.
    return CutToCodePoints(Unquote(f.Lines[static_cast<size_t>(entry)].Value), ProfileValueLimit);
}

bool WriteProfileString(const QString& file, const QString& section, const QString& key,
                        const QString& value, QString* error) {
    const QString s = TrimBlanks(CutToCodePoints(section, ProfileTextLimit));
    const QString k = TrimBlanks(CutToCodePoints(key, ProfileTextLimit));
    const QString v = CutToCodePoints(value, ProfileTextLimit);
    auto hasBreak = [](const QString& t) { return t.contains(u'\r') || t.contains(u'\n'); };
    if (s.isEmpty() || k.isEmpty()) return Fail(error, QStringLiteral("セクション名とキー名は空にできません。"));
    // Each refused character would make the line read back differently: "]" ends a section name
    // early, "=" splits the key, and a leading "[" or ";" turns the entry into a header or
    // comment.
    if (hasBreak(s) || hasBreak(k) || hasBreak(v) || s.contains(u']') || k.contains(u'=') ||
        k.startsWith(u'[') || k.startsWith(u';'))
        return Fail(error, QStringLiteral("設定ファイルに書けない文字が含まれています。"));

    std::string sectionBytes;
    std::string entryBytes;
    // Encoding comes before any file access, so unsuitable text fails with the file untouched.
    if (!Utf8ToCp932(s.toStdString(), sectionBytes) ||
        !Utf8ToCp932((k + u'=' + v).toStdString(), entryBytes))
        return Fail(error, QStringLiteral("CP932 で表せない文字は設定ファイルに書けません。"));

    ParsedFile f;
    if (ReadAll(file, f.Bytes) == 2) return Fail(error, QStringLiteral("設定ファイルを読めません: ") + file);
    Parse(f);
    const std::string& eol = f.Eol;

    std::string out;
    const int header = FindSection(f, s);
    if (header >= 0) {
        const int entry = FindKey(f, header, k);
        if (entry >= 0) {
            const Line& line = f.Lines[static_cast<size_t>(entry)];
            // Replaces the line's text up to ContentEnd and keeps its own terminator: " Key = 1"
            // followed by LF becomes "Key=2" with the same LF.
            out = f.Bytes.substr(0, line.Start) + entryBytes + f.Bytes.substr(line.ContentEnd);
        } else {
            // After the section's last entry (its header when it has none).
            size_t after = static_cast<size_t>(header);
            // Trailing blanks and comments stay below the new entry. With the header at 0, an
            // entry at 1, a blank at 2 and the next section at 3, after is 1 and the entry goes in
            // before the blank.
            for (size_t i = after + 1; i < f.Lines.size() && f.Lines[i].Kind != LineKind::Section; ++i)
                if (f.Lines[i].Kind == LineKind::Entry || f.Lines[i].Kind == LineKind::Other) after = i;
            const Line& line = f.Lines[after];
            out = f.Bytes.substr(0, line.End);
            // Each parsed line has at least one byte, so End - 1 is a valid index.
            if (f.Bytes[line.End - 1] != '\n') EndLine(out, eol);  // last line had no line end
            out += entryBytes + eol + f.Bytes.substr(line.End);
        }
    } else {
        out = f.Bytes;
        if (!out.empty() && out.back() != '\n') EndLine(out, eol);
        // Sets the new section off with a blank line, unless the file is empty or already ends in
        // one.
        if (!f.Lines.empty() && f.Lines.back().Kind != LineKind::Blank) out += eol;
        out += "[" + sectionBytes + "]" + eol + entryBytes + eol;
    }

    QSaveFile save(file);
    if (!save.open(QIODevice::WriteOnly))
        return Fail(error, QStringLiteral("設定ファイルに書き込めません: ") + file + u' ' + save.errorString());
    // The old file is replaced only by commit; a short write returns before it and leaves that
    // file as it was.
    if (save.write(out.data(), static_cast<qint64>(out.size())) != static_cast<qint64>(out.size()) || !save.commit())
        return Fail(error, QStringLiteral("設定ファイルに書き込めません: ") + file + u' ' + save.errorString());
    return true;
}

}  // namespace tavix
