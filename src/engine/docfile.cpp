#include "engine/docfile.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "engine/errortext.h"
#include "engine/encoding.h"
#include "engine/numbertext.h"
#include "engine/safefile.h"

namespace tavix {

namespace {

// The order must match FixedFieldNames, because these values index fixed_, which is filled by
// position in that array. fGroup, fPage and fLevel are located in the header, but their contents
// are not read and they are written empty.
enum Fixed { fHeader, fData, fSeq, fParentSeq, fSerial, fLink, fBase, fAdd, fLeveled, fGroup, fPage, fLevel };

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The first match wins. A repeated name is therefore read from its first field, and the later ones
// are written empty.
int FindName(const TRecordData& header, std::string_view name) {
    for (int k = 0; k < header.Count(); ++k)
        if (header.Names[k] == name) return k;
    return -1;
}

int8_t DecimalsFromText(std::string_view t) {
    int v = TextToInt(t);
    // Clamped before the cast, which would otherwise wrap: 200 would turn into -56 instead of 127.
    if (v < -128) v = -128;
    if (v > 127) v = 127;
    return static_cast<int8_t>(v);
}

// Colours are 32-bit; files written elsewhere may hold them unsigned.
int32_t ColorFromText(std::string_view t, int32_t fallback) {
    if (t.empty()) return fallback;
    // Unsigned whole numbers go through 64 bits so that the upper half of the range keeps its
    // bits: 4294967295 is stored as -1. Anything larger gives 0, including numbers so long that
    // strtoull returns its maximum.
    if (IsNumeric(t) && t.find('.') == std::string_view::npos && t.front() != '-') {
        unsigned long long u = std::strtoull(std::string(t).c_str(), nullptr, 10);
        if (u <= 0xFFFFFFFFULL) return static_cast<int32_t>(static_cast<uint32_t>(u));
        return 0;
    }
    return TextToInt(t);
}

// Separators inside a value become spaces, one for one, because the format has no quoting and a
// stray TAB or line end would shift the fields after it. The semicolon counts only inside a cell
// format, where it separates the parts.
void AppendClean(std::string& out, std::string_view s, bool semicolon) {
    for (char c : s) {
        if (c == '\t' || c == '\r' || c == '\n' || (semicolon && c == ';')) out.push_back(' ');
        else out.push_back(c);
    }
}

}  // namespace

TRecordData BuildDefaultHeader(const TClassDef& classDef) {
    TRecordData h;
    for (const char* n : FixedFieldNames) h.Names.emplace_back(n);
    for (const TClass& c : classDef.Columns) h.Names.push_back(c.FieldName);
    for (const TClass& c : classDef.Columns) h.Names.push_back(c.FieldName + "_FORMAT");
    return h;
}

// Columns come out in header order and as text columns, since ValueType keeps its default 0. A
// header of the fixed names followed by A, B, A_FORMAT and B_FORMAT gives the two columns A and B.
TClassDef CatalogueFromHeader(const TRecordData& header) {
    TClassDef def;
    for (const std::string& n : header.Names) {
        bool fixed = false;
        for (const char* f : FixedFieldNames) fixed = fixed || n == f;
        if (fixed || n.empty() || EndsWith(n, "_FORMAT")) continue;
        TClass c;
        c.FieldName = n;
        def.Columns.push_back(c);
    }
    return def;
}

CellFormat ParseCellFormat(std::string_view text) {
    std::string_view part[9];
    size_t pos = 0;
    // A short text leaves the remaining parts empty, and they take the defaults below: "X;2" sets
    // the formula and the alignment only. Setting pos past the end stops the loop after the last
    // part. Parts beyond the ninth are ignored, which also covers the empty one after the closing
    // semicolon that CellFormatString writes.
    for (int k = 0; k < 9 && pos <= text.size(); ++k) {
        size_t semi = text.find(';', pos);
        if (semi == std::string_view::npos) {
            part[k] = text.substr(pos);
            pos = text.size() + 1;
        } else {
            part[k] = text.substr(pos, semi - pos);
            pos = semi + 1;
        }
    }
    CellFormat f;
    f.Formula = std::string(part[0]);
    f.Align = part[1].empty() ? "0" : std::string(part[1]);
    f.EditMask = std::string(part[2]);
    f.Format = std::string(part[3]);
    f.Lock = part[4].empty() ? "0" : std::string(part[4]);
    f.Decimals = DecimalsFromText(part[5]);
    f.Round = part[6].empty() ? "1" : std::string(part[6]);
    f.FontColor = ColorFromText(part[7], 0);
    f.BackColor = ColorFromText(part[8], 16777215);
    return f;
}

std::string CellFormatString(const CellFormat& f) {
    std::string s;
    s.reserve(32 + f.Formula.size() + f.Format.size() + f.EditMask.size());
    // The order of these calls is the file format and must stay the one ParseCellFormat reads by
    // position.
    auto field = [&s](std::string_view v) {
        AppendClean(s, v, true);
        s.push_back(';');
    };
    field(f.Formula);
    field(f.Align);
    field(f.EditMask);
    field(f.Format);
    field(f.Lock);
    field(std::to_string(f.Decimals));
    field(f.Round);
    field(std::to_string(f.FontColor));
    field(std::to_string(f.BackColor));
    return s;
}

// Empty fields between TABs are kept, but a TAB at the very end adds none: "a<TAB><TAB>b" gives
// three fields and "a<TAB>" one. Callers must allow for short lines. The fields are views into
// line and last only as long as its text.
void SplitFields(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    size_t pos = 0;
    while (pos < line.size()) {
        size_t tab = line.find('\t', pos);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(pos));
            return;
        }
        fields.push_back(line.substr(pos, tab - pos));
        pos = tab + 1;
    }
}

// ---- reading ----

namespace {

class DocumentReader {
public:
    DocumentReader(Document& doc, TRecordData& header, const TClassDef& classDef)
        : doc_(doc), header_(header), classDef_(classDef) {}

    // Feeds one line without its line end; lineNo is 1-based.
    void Line(std::string_view raw, int lineNo) {
        if (lineNo == 1 && raw.substr(0, Utf8Bom.size()) == Utf8Bom) {
            utf8_ = true;
            raw.remove_prefix(Utf8Bom.size());
        }
        text_.clear();
        // Bytes that do not decode are kept, to be written back as they were.
        bool clean = utf8_ ? SanitizeUtf8(raw, text_, true) : decoder_.Decode(raw, text_, true);
        // A file saved as UTF-8 by another editor, without the mark: read as
        // CP932 its column names would match nothing, and every value would
        // be lost with the next save.
        // Short Japanese names may decode either way: then the reading that
        // finds more of the catalogue's columns wins.
        if (lineNo == 1 && !utf8_ && HasHighByte(raw)) {
            std::string asUtf8;
            if (SanitizeUtf8(raw, asUtf8, true) && (!clean || KnownColumns(asUtf8) > KnownColumns(text_))) {
                utf8_ = true;
                text_ = std::move(asUtf8);
                clean = true;
            }
        }
        if (!clean && firstBad_ == 0) firstBad_ = lineNo;
        if (lineNo == 1) {
            Header();
            return;
        }
        SplitFields(text_, fields_);
        Record();
    }

    static bool HasHighByte(std::string_view raw) {
        for (char c : raw)
            if (static_cast<unsigned char>(c) >= 0x80) return true;
        return false;
    }

    // How many names of a header line are catalogue columns.
    int KnownColumns(std::string_view line) {
        SplitFields(line, fields_);
        int known = 0;
        for (std::string_view name : fields_)
            for (const TClass& c : classDef_.Columns)
                if (c.FieldName == name) {
                    ++known;
                    break;
                }
        return known;
    }

    ReadResult Finish() {
        // A file without a first line still replaces the names: with none.
        if (!headerSeen_) header_.Names.clear();
        ReadResult r;
        // Without SEQ no line could become a record: not a document at all
        // (a binary file, a text of another kind), which reading as an empty
        // one would let a save overwrite.
        if (headerSeen_ && fixed_[fSeq] < 0) {
            r.error = "文書ファイルではありません (1 行目の見出しに SEQ の欄がありません)";
            return r;
        }
        r.ok = true;
        r.firstBadLine = firstBad_;
        r.utf8 = utf8_;
        r.records = records_;
        return r;
    }

private:
    void Header() {
        SplitFields(text_, fields_);
        header_.Names.assign(fields_.begin(), fields_.end());
        for (int k = 0; k < 12; ++k) fixed_[k] = FindName(header_, FixedFieldNames[k]);
        const int n = classDef_.ColumnCount();
        valueField_.assign(n, -1);
        formatField_.assign(n, -1);
        for (int i = 0; i < n; ++i) {
            valueField_[i] = FindName(header_, classDef_.Columns[i].FieldName);
            formatField_[i] = FindName(header_, classDef_.Columns[i].FieldName + "_FORMAT");
        }
        defaults_ = Format(std::string_view());
        lastText_.assign(n, std::string());
        lastFormat_.assign(n, defaults_);
        cells_.assign(n, defaults_);
        lastRow_ = nullptr;
        headerSeen_ = true;
    }

    std::string_view Field(int k) const {
        return k >= 0 && k < static_cast<int>(fields_.size()) ? fields_[k] : std::string_view();
    }

    // Equal format texts are parsed once and share one interned CellFormat, so a file that repeats
    // a few formats over many cells costs one lookup per cell.
    const CellFormat* Format(std::string_view text) {
        auto it = formats_.find(text);
        if (it != formats_.end()) return it->second;
        const CellFormat* f = CellFormat::Intern(ParseCellFormat(text));
        formats_.emplace(std::string(text), f);
        return f;
    }

    void Record() {
        if (!headerSeen_) return;
        int seq = TextToInt(Field(fixed_[fSeq]));
        if (seq == 0) return;
        const int n = classDef_.ColumnCount();
        auto r = NewRecordIn(doc_.Arena(), 0);
        if (!r) return;
        r->Kind = TextToInt(Field(fixed_[fData]));
        r->Seq = seq;
        r->ParentSeq = TextToInt(Field(fixed_[fParentSeq]));
        r->Serial = TextToInt(Field(fixed_[fSerial]));
        r->Link = TextToInt(Field(fixed_[fLink]));
        r->Base = TextToInt(Field(fixed_[fBase]));
        r->Add = TextToInt(Field(fixed_[fAdd])) == 1 ? 1 : 0;
        r->Leveled = TextToInt(Field(fixed_[fLeveled]));
        // Rows of a sheet mostly repeat the formats of the row before: a
        // field equal to the last one of its column is not looked up again,
        // and a row of the same cells as the last is not interned again.
        bool sameRow = lastRow_ != nullptr;
        values_.clear();
        for (int i = 0; i < n; ++i) {
            std::string_view v = Field(valueField_[i]);
            if (!v.empty()) values_.push_back({i, v});
            const CellFormat* f = defaults_;
            if (formatField_[i] >= 0) {
                std::string_view t = Field(formatField_[i]);
                if (t == lastText_[i]) {
                    f = lastFormat_[i];
                } else {
                    f = Format(t);
                    lastText_[i].assign(t.data(), t.size());
                    lastFormat_[i] = f;
                }
            }
            if (cells_[i] != f) {
                cells_[i] = f;
                sameRow = false;
            }
        }
        if (!sameRow) lastRow_ = CellFormatRow::Intern(cells_.data(), n);
        r->SetCells(lastRow_);
        // Room for the results of the formula cells that have no value yet.
        uint64_t present = 0;
        for (const TData::ColumnText& v : values_)
            if (v.Column < 64) present |= uint64_t(1) << v.Column;
        const int spare = std::popcount(lastRow_->FormulaMask & ~present);
        r->PlaceValues(doc_.Arena(), values_.data(), static_cast<int>(values_.size()), spare);
        doc_.Append(std::move(r));
        ++records_;
    }

    struct Hash {
        using is_transparent = void;
        // Together with is_transparent and equal_to<>, this lets formats_ be searched with a
        // string_view, without building a string for each cell.
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
    };

    Document& doc_;
    TRecordData& header_;
    const TClassDef& classDef_;
    Cp932Decoder decoder_;
    std::string text_;
    std::vector<std::string_view> fields_;
    int fixed_[12] = {};
    std::vector<int> valueField_, formatField_;
    std::unordered_map<std::string, const CellFormat*, Hash, std::equal_to<>> formats_;
    const CellFormat* defaults_ = nullptr;
    std::vector<std::string> lastText_;
    std::vector<const CellFormat*> lastFormat_, cells_;
    const CellFormatRow* lastRow_ = nullptr;
    std::vector<TData::ColumnText> values_;
    bool headerSeen_ = false;
    bool utf8_ = false;
    int firstBad_ = 0;
    int records_ = 0;
};

// Calls sink with every line of bytes (CR LF, LF or a lone CR at the end of a
// line removed); the last line needs no line end.
template <class Sink>
void ForEachLine(std::string_view bytes, int& lineNo, std::string& carry, bool last, Sink&& sink) {
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t nl = bytes.find('\n', pos);
        if (nl == std::string_view::npos) break;
        std::string_view line = bytes.substr(pos, nl - pos);
        // A line cut by the end of a block is completed here. If the cut falls between CR and LF,
        // carry ends in CR and the next block starts with LF, so the CR is still removed below.
        // line then points into carry, which may be cleared only after sink returns.
        if (!carry.empty()) {
            carry.append(line);
            line = carry;
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        sink(line, ++lineNo);
        carry.clear();
        pos = nl + 1;
    }
    carry.append(bytes.substr(pos));
    // Flushes a last line that has no line end. A text ending in LF leaves carry empty and yields
    // no further line.
    if (last && !carry.empty()) {
        std::string_view line = carry;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        sink(line, ++lineNo);
        carry.clear();
    }
}

}  // namespace

ReadResult ReadDocumentText(std::string_view bytes, Document& doc, TRecordData& header, const TClassDef& classDef) {
    DocumentReader reader(doc, header, classDef);
    int lineNo = 0;
    std::string carry;
    ForEachLine(bytes, lineNo, carry, true, [&](std::string_view l, int n) { reader.Line(l, n); });
    return reader.Finish();
}

ReadResult ReadDocument(const std::string& path, Document& doc, TRecordData& header, const TClassDef& classDef) {
    // Temporaries of saves of this file that were killed go; a copy that is
    // the only whole version of an interrupted save stays and is pointed out.
    const StaleCleanup stale = CleanStaleTemporaries(path);
    // Opened without blocking and checked before reading: a named pipe or a
    // device would otherwise hold the reader until someone writes to it.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool opened = fd >= 0;
        const int err = errno;
        if (opened) close(fd);
        ReadResult r;
        r.error = "ファイルを開けません: " + path + ": " +
                  (opened && !S_ISREG(st.st_mode) ? std::string("通常のファイルではありません") : SystemErrorText(err));
        return r;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        const int err = errno;
        close(fd);
        ReadResult r;
        r.error = "ファイルを開けません: " + path + ": " + SystemErrorText(err);
        return r;
    }
    DocumentReader reader(doc, header, classDef);
    int lineNo = 0;
    std::string carry;
    std::vector<char> buf(1 << 20);
    bool failed = false;
    std::string error;
    for (;;) {
        size_t got = std::fread(buf.data(), 1, buf.size(), f);
        if (got < buf.size() && std::ferror(f)) {
            failed = true;
            error = "ファイルを読めません: " + path + ": " + SystemErrorText(errno);
            break;
        }
        bool eof = got < buf.size();
        ForEachLine(std::string_view(buf.data(), got), lineNo, carry, eof,
                    [&](std::string_view l, int n) { reader.Line(l, n); });
        if (eof) break;
    }
    std::fclose(f);
    ReadResult r = reader.Finish();
    if (!r.ok) r.error = "ファイルを読めません: " + path + ": " + r.error;
    if (failed) {
        r.ok = false;
        r.error = error;
    }
    for (const std::string& copy : stale.interruptedCopies) {
        if (!r.warning.empty()) r.warning += "\n";
        r.warning += InterruptedSaveMessage(path, copy);
    }
    return r;
}

// ---- writing ----

std::vector<const TData*> RecordsInFileOrder(const Document& doc) {
    std::vector<const TData*> out;
    out.reserve(doc.DataList.size());
    // Each stack entry is the next record to visit in a list; rows come
    // before total rows, so a record pushes its total rows first.
    std::vector<const TData*> stack;
    for (const auto& r : doc.DataList) {
        // Only top-level records start a walk; the others are reached through their owner's lists.
        if (r->ParentSeq != 0 || r->Seq <= 0) continue;
        out.push_back(r.get());
        if (r->TotalRows) stack.push_back(r->TotalRows);
        if (r->Rows) stack.push_back(r->Rows);
        while (!stack.empty()) {
            const TData* p = stack.back();
            stack.pop_back();
            out.push_back(p);
            // Pushed in reverse of the visiting order: a record's rows come off the stack first,
            // then its total rows, then its next sibling. A sheet S with rows A and B and total
            // row T, where A owns X, is listed as S, A, X, B, T. An owner thus precedes what it
            // owns, and the explicit stack keeps long lists from deepening the call stack.
            if (p->Next) stack.push_back(p->Next);
            if (p->TotalRows) stack.push_back(p->TotalRows);
            if (p->Rows) stack.push_back(p->Rows);
        }
    }
    return out;
}

namespace {

// What each header field holds: a fixed field, a column's value or format, or nothing.
struct FieldSource {
    enum Kind { None, FixedField, Value, Format } kind = None;
    int index = 0;
};

std::vector<FieldSource> FieldSources(const TRecordData& header, const TClassDef& classDef) {
    std::vector<FieldSource> src(header.Count());
    auto set = [&](std::string_view name, FieldSource s) {
        int k = FindName(header, name);
        if (k >= 0) src[k] = s;
    };
    // Later calls overwrite earlier ones, so a column that shares a fixed field's name takes over
    // that field.
    for (int k = 0; k < 12; ++k) set(FixedFieldNames[k], {FieldSource::FixedField, k});
    for (int i = 0; i < classDef.ColumnCount(); ++i) {
        set(classDef.Columns[i].FieldName, {FieldSource::Value, i});
        set(classDef.Columns[i].FieldName + "_FORMAT", {FieldSource::Format, i});
    }
    return src;
}

// Produces the file's lines as UTF-8 text, one call of emit per line (with CR LF).
template <class Emit>
void ProduceLines(const Document& doc, const TRecordData& header, const TClassDef& classDef, Emit&& emit) {
    std::string line;
    for (int k = 0; k < header.Count(); ++k) {
        if (k) line.push_back('\t');
        AppendClean(line, header.Names[k], false);
    }
    line += "\r\n";
    if (!emit(line)) return;
    const std::vector<FieldSource> src = FieldSources(header, classDef);
    std::unordered_map<const CellFormat*, std::string> formatText;
    struct LastFormat {
        const CellFormat* format = nullptr;
        const std::string* text = nullptr;
    };
    std::vector<LastFormat> lastFormat(header.Count());
    for (const TData* r : RecordsInFileOrder(doc)) {
        line.clear();
        for (int k = 0; k < header.Count(); ++k) {
            if (k) line.push_back('\t');
            const FieldSource& s = src[k];
            switch (s.kind) {
            case FieldSource::None:
                break;
            case FieldSource::FixedField:
                switch (s.index) {
                case fHeader: line.push_back('1'); break;
                case fData: line += std::to_string(r->Kind); break;
                case fSeq: line += std::to_string(r->Seq); break;
                case fParentSeq: line += std::to_string(r->Owner ? r->Owner->Seq : 0); break;
                case fSerial: line += std::to_string(r->Serial); break;
                case fLink: line += std::to_string(r->Link); break;
                case fBase: line += std::to_string(r->Base); break;
                case fAdd: line.push_back(r->Add ? '1' : '0'); break;
                case fLeveled: line += std::to_string(r->Leveled); break;
                default: break;
                }
                break;
            case FieldSource::Value:
                AppendClean(line, r->Values(s.index), false);
                break;
            case FieldSource::Format: {
                // Mostly the format the column had in the record before.
                const CellFormat* f = &r->Cell(s.index);
                LastFormat& last = lastFormat[k];
                if (last.format != f) {
                    auto it = formatText.find(f);
                    if (it == formatText.end()) it = formatText.emplace(f, CellFormatString(*f)).first;
                    last = {f, &it->second};
                }
                line += *last.text;
                break;
            }
            }
        }
        line += "\r\n";
        if (!emit(line)) return;
    }
}

// The kept bytes of a text, in order.
std::string EscapedBytesOf(std::string_view text) {
    std::string out;
    for (size_t at = FindEscapedByte(text, 0); at != std::string_view::npos; at = FindEscapedByte(text, at + EscapedByteLength))
        out.push_back(static_cast<char>(EscapedByteAt(text, at)));
    return out;
}

// Writes the document into sink: CP932 when every character fits, else
// (restarted) UTF-8 with a byte-order mark. False when writing failed.
bool EmitDocument(const Document& doc, const TRecordData& header, const TClassDef& classDef, SafeSink& sink,
                  bool& utf8) {
    Cp932Encoder encoder;
    Cp932Decoder decoder;
    std::string encoded, back;
    bool ok = true, fits = true;
    utf8 = false;
    // Lines go to the sink as they are encoded, so a document that fits CP932 needs a single pass.
    // The callback returns false for two reasons, told apart afterwards: fits is false when the
    // text needs UTF-8, ok is false when the sink failed.
    ProduceLines(doc, header, classDef, [&](const std::string& line) {
        encoded.clear();
        if (!encoder.Encode(line, encoded)) {
            fits = false;
            return false;
        }
        // Kept bytes of a UTF-8 file may read as other characters among CP932
        // text; such a document stays UTF-8.
        if (FindEscapedByte(line, 0) != std::string::npos) {
            back.clear();
            // Decoding the line again shows whether its kept bytes survive. A kept byte 0x83
            // before the letter A (0x41) would come back as the single character ア, so the lists
            // of kept bytes would differ.
            decoder.Decode(encoded, back, true);
            if (EscapedBytesOf(back) != EscapedBytesOf(line)) {
                fits = false;
                return false;
            }
        }
        ok = sink.Write(encoded);
        return ok;
    });
    if (!ok) return false;
    if (fits) return true;
    // Lines before the one that did not fit are already in the sink as CP932 and must be dropped
    // before the byte-order mark is written.
    if (!sink.Restart()) return false;
    utf8 = true;
    if (!sink.Write(Utf8Bom)) return false;
    ProduceLines(doc, header, classDef, [&](const std::string& line) {
        ok = FindEscapedByte(line, 0) == std::string::npos ? sink.Write(line)
                                                            : sink.Write(RestoreEscapedBytes(line));
        return ok;
    });
    return ok;
}

}  // namespace

std::string DocumentBytes(const Document& doc, const TRecordData& header, const TClassDef& classDef, bool* utf8) {
    bool u = false;
    // u is set while ProducedBytes runs the callback, so it can be read only after this call.
    std::string out = ProducedBytes([&](SafeSink& sink) { return EmitDocument(doc, header, classDef, sink, u); });
    if (utf8) *utf8 = u;
    return out;
}

WriteResult WriteDocument(const Document& doc, const TRecordData& header, const TClassDef& classDef,
                          const std::string& path, const SafeWriteOptions& options) {
    WriteResult result;
    SafeWriteResult w = SafeWriteFile(
        path, [&](SafeSink& sink) { return EmitDocument(doc, header, classDef, sink, result.utf8); }, options);
    result.ok = w.ok;
    result.error = std::move(w.error);
    result.warning = std::move(w.warning);
    result.target = std::move(w.target);
    result.inPlace = w.inPlace;
    return result;
}

}  // namespace tavix
