/*
 * Turns the CP932 bytes of a tab-separated mask file into a TMaskFile and back. ReadMaskFile hands
 * the bytes to ParseMaskText, which cuts them into lines, decodes each and splits it into values;
 * WriteMaskFile runs the reverse path through MaskFileBytes. Between the two, Masks and MaskHeader
 * give out capped copies, while SetMasks replaces the lines in the TMaskFile itself. That object
 * is the only state, so an edit reaches the disk only when WriteMaskFile is called with it.
 */
#include "definitions/maskfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

#include "engine/encoding.h"

namespace tavix {

namespace {

bool Fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

// The views point into text, so its bytes must outlive lines. A final line end starts no further
// line: "A\r\n\r\nB\r\n" gives "A", "" and "B".
void SplitLines(std::string_view text, std::vector<std::string_view>& lines) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        const size_t end = nl == std::string_view::npos ? text.size() : nl;
        size_t stop = end;
        // The test against pos keeps an empty line from looking at a byte of the line before it.
        if (stop > pos && text[stop - 1] == '\r') --stop;
        lines.push_back(text.substr(pos, stop - pos));
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
    }
}

// A TAB or line break inside a value would be read back as a separator and shift the values after
// it.
bool Writable(const std::string& value) { return value.find_first_of("\t\r\n") == std::string::npos; }

}  // namespace

QString TooManyMasksMessage() {
    return QStringLiteral("印刷マスクは %1 個までです。これ以上追加できません。").arg(MaxMasks);
}

// "A\t\tB\t\t" gives "A", "" and "B": inner empty values hold their column, trailing ones go. An
// empty line gives no values, so callers must check an index before using it.
std::vector<std::string> SplitMaskLine(const std::string& line) {
    std::vector<std::string> f;
    size_t pos = 0;
    for (;;) {
        const size_t tab = line.find('\t', pos);
        f.emplace_back(line, pos, tab == std::string::npos ? std::string::npos : tab - pos);
        if (tab == std::string::npos) break;
        pos = tab + 1;
    }
    while (!f.empty() && f.back().empty()) f.pop_back();
    return f;
}

// The comparison is exact, including case, and the first of two equal names wins.
int TMaskFile::ColumnOf(const std::string& name) const {
    for (size_t i = 0; i < Header.size(); ++i)
        if (Header[i] == name) return static_cast<int>(i);
    return -1;
}

TMaskClass TMaskFile::MaskOf(size_t line) const {
    TMaskClass m;
    if (line >= Lines.size()) return m;
    const std::vector<std::string>& v = Lines[line].Values;
    const int c = ColumnOf(MaskClassColumn);
    const int k = ColumnOf(ConditionColumn);
    // A line can be shorter than the header because its trailing empty values were dropped; the
    // field then stays empty.
    if (c >= 0 && c < static_cast<int>(v.size())) m.MaskClass = v[c];
    if (k >= 0 && k < static_cast<int>(v.size())) m.Condition = v[k];
    return m;
}

std::vector<TMaskClass> TMaskFile::Masks() const {
    std::vector<TMaskClass> masks;
    const size_t n = std::min(Lines.size(), static_cast<size_t>(MaxMasks));
    masks.reserve(n);
    for (size_t i = 0; i < n; ++i) masks.push_back(MaskOf(i));
    return masks;
}

std::vector<std::string> TMaskFile::MaskHeader() const {
    std::vector<std::string> h = Header;
    if (h.size() > static_cast<size_t>(MaxMaskHeaderNames)) h.resize(MaxMaskHeaderNames);
    return h;
}

// The missing names go into Header before the indexes are taken, so c and k are valid from there
// on.
void TMaskFile::SetMasks(const std::vector<TMaskClass>& list, const std::vector<int>& keep) {
    if (ColumnOf(MaskClassColumn) < 0) Header.emplace_back(MaskClassColumn);
    if (ColumnOf(ConditionColumn) < 0) Header.emplace_back(ConditionColumn);
    const size_t c = static_cast<size_t>(ColumnOf(MaskClassColumn));
    const size_t k = static_cast<size_t>(ColumnOf(ConditionColumn));
    std::vector<TMaskLine> lines;
    lines.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        TMaskLine line;
        const int from = i < keep.size() ? keep[i] : -1;
        // Copied rather than moved, since keep may name the same old line more than once.
        if (from >= 0 && from < static_cast<int>(Lines.size())) line.Values = Lines[from].Values;
        // Short lines are padded so that c and k can be assigned; a line longer than the header
        // keeps its surplus values.
        if (line.Values.size() < Header.size()) line.Values.resize(Header.size());
        line.Values[c] = list[i].MaskClass;
        line.Values[k] = list[i].Condition;
        lines.push_back(std::move(line));
    }
    // Replaced only after the loop, because keep counts in the old Lines.
    Lines = std::move(lines);
}

TMaskFile ParseMaskText(std::string_view bytes, int* firstBadLine) {
    TMaskFile file;
    if (firstBadLine) *firstBadLine = 0;
    std::vector<std::string_view> raw;
    SplitLines(bytes, raw);
    Cp932Decoder decoder;
    // Cutting at LF before decoding is sound because the second byte of a CP932 character is never
    // a control code.
    for (size_t i = 0; i < raw.size(); ++i) {
        std::string utf8;
        // Decode stands first in the condition so that utf8 is filled even when no bad line is
        // asked for or one was already found.
        if (!decoder.Decode(raw[i], utf8) && firstBadLine && *firstBadLine == 0)
            *firstBadLine = static_cast<int>(i) + 1;
        std::vector<std::string> values = SplitMaskLine(utf8);
        // A blank line further down becomes a mask line without values and still takes a place in
        // the order.
        if (i == 0) file.Header = std::move(values);
        else file.Lines.push_back(TMaskLine{std::move(values)});
    }
    return file;
}

// On failure bytes holds the part built so far, so it is usable only after true.
bool MaskFileBytes(const TMaskFile& file, std::string& bytes, QString* error) {
    bytes.clear();
    Cp932Encoder encoder;
    auto line = [&](const std::vector<std::string>& values, size_t number) {
        for (size_t i = 0; i < values.size(); ++i) {
            if (!Writable(values[i]))
                return Fail(error, QStringLiteral("%1 の %2 行目: 値 \"%3\" にタブか改行が含まれています。")
                                       .arg(QLatin1String(MaskFileName))
                                       .arg(number)
                                       .arg(QString::fromStdString(values[i])));
            if (i) bytes += '\t';
            if (!encoder.Encode(values[i], bytes))
                return Fail(error, QStringLiteral("%1 の %2 行目: \"%3\" に Shift-JIS (CP932) で書けない文字があります。")
                                       .arg(QLatin1String(MaskFileName))
                                       .arg(number)
                                       .arg(QString::fromStdString(values[i])));
        }
        bytes += "\r\n";
        return true;
    };
    if (!line(file.Header, 1)) return false;
    for (size_t i = 0; i < file.Lines.size(); ++i)
        if (!line(file.Lines[i].Values, i + 2)) return false;
    return true;
}

bool ReadMaskFile(const QString& path, TMaskFile& file, QString* error) {
    // Cleared first, so a missing or unreadable file leaves no masks of an earlier read behind.
    file = TMaskFile{};
    if (!QFileInfo::exists(path)) return true;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Fail(error, QStringLiteral("マスク・ファイルを読めません: ") + path + u' ' + f.errorString());
    const QByteArray bytes = f.readAll();
    // readAll reports no failure of its own; without this check a partly read file would pass as
    // complete.
    if (f.error() != QFileDevice::NoError)
        return Fail(error, QStringLiteral("マスク・ファイルを読めません: ") + path + u' ' + f.errorString());
    file = ParseMaskText(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    return true;
}

// The bytes are built before the file is opened, so a value that cannot be written stops the save
// without touching the disk.
bool WriteMaskFile(const QString& path, const TMaskFile& file, QString* error) {
    std::string bytes;
    if (!MaskFileBytes(file, bytes, error)) return false;
    QSaveFile save(path);
    if (!save.open(QIODevice::WriteOnly))
        return Fail(error, QStringLiteral("マスク・ファイルに書き込めません: ") + path + u' ' + save.errorString());
    // Returning without a successful commit makes QSaveFile discard its temporary file.
    if (save.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !save.commit())
        return Fail(error, QStringLiteral("マスク・ファイルに書き込めません: ") + path + u' ' + save.errorString());
    return true;
}

}  // namespace tavix
