/*
 * Implements the operations on document records: editing cells, linking records into trees,
 * walking those trees and building captions. Each cell holds its own text but points at a pooled
 * attribute set, so an attribute edit swaps the pointer for another pooled set and marks the
 * formula mask stale. Records may start out flat, naming their parents by number; LinkRecords
 * turns those numbers into pointers, and the walks and captions depend on them. AppendChild
 * maintains the same links for records added one at a time.
 */
#include "engine/record.h"

#include <algorithm>
#include <limits>

#include <functional>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "engine/numbertext.h"

namespace tavix {

namespace {

// Equal formats must hash alike, so this reads the same ten fields that the defaulted operator==
// compares. A field added to CellFormat but not mixed in here would still work, but formats
// differing in that field alone would collide.
struct CellFormatHash {
    size_t operator()(const CellFormat& f) const noexcept {
        std::hash<std::string> h;
        size_t v = h(f.Formula);
        auto mix = [&v](size_t x) { v ^= x + 0x9e3779b97f4a7c15ULL + (v << 6) + (v >> 2); };
        mix(h(f.Align));
        mix(h(f.EditMask));
        mix(h(f.Format));
        mix(h(f.Lock));
        mix(h(f.Round));
        mix(static_cast<size_t>(f.Decimals));
        // Going through uint32_t keeps a negative colour from being sign-extended into the upper
        // half of a 64-bit size_t.
        mix(static_cast<size_t>(static_cast<uint32_t>(f.FontColor)));
        mix(static_cast<size_t>(static_cast<uint32_t>(f.BackColor)));
        mix(static_cast<size_t>(static_cast<uint32_t>(f.MaxLength)));
        return v;
    }
};

// Node-based, so pointers to elements stay valid while it grows.
std::unordered_set<CellFormat, CellFormatHash>& Pool() {
    // Allocated and never deleted, so the pointers held by cells stay valid even while other
    // static objects are destroyed at exit.
    static auto* pool = new std::unordered_set<CellFormat, CellFormatHash>();
    return *pool;
}

}  // namespace

// When an equal format is already pooled, insert adds nothing and returns that element, so equal
// formats yield the same address.
const CellFormat* CellFormat::Intern(const CellFormat& f) {
    return &*Pool().insert(f).first;
}

const CellFormat* CellFormat::NewRecordDefault() {
    // The lambda runs once, on the first call; later calls return the stored pointer without
    // hashing again.
    static const CellFormat* f = [] {
        CellFormat d;
        d.Align = "0";
        d.Lock = "0";
        return Intern(d);
    }();
    return f;
}

const CellFormat* CellFormat::Empty() {
    static const CellFormat* f = Intern(CellFormat{});
    return f;
}

// ---- TData cells ----

TData::CellSlot& TData::Slot(int i) {
    // Grows on demand: with 3 cells, index 5 makes 6, and cells 3 to 5 get the attributes Cell
    // already reports for columns past the end, so readers see no change. The returned reference
    // lasts until the next growth. Callers must reject a negative i first.
    if (i >= CellCount()) {
        cells_.resize(i + 1, CellSlot{std::string(), CellFormat::NewRecordDefault()});
        formulaMaskStale_ = true;
    }
    return cells_[i];
}

// Existing cells keep their text and attributes; fill goes to added cells alone, and a smaller
// count drops cells from the end.
void TData::Resize(int columns, const CellFormat* fill) {
    cells_.resize(columns, CellSlot{std::string(), fill});
    formulaMaskStale_ = true;
}

// Formulas in cells 0 and 3 give the mask 9. Cells from 64 on have no bit, so a zero mask does not
// prove that a wide record has no formulas.
void TData::RebuildFormulaMask() const {
    uint64_t m = 0;
    const size_t n = cells_.size() < 64 ? cells_.size() : 64;
    for (size_t i = 0; i < n; ++i)
        if (!cells_[i].Format->Formula.empty()) m |= uint64_t(1) << i;
    formulaMask_ = m;
    formulaMaskStale_ = false;
}

// Number calls this when the stored value is NaN. The field is mutable, so reading a const record
// can fill it, and later reads skip the conversion until a write to the text puts NaN back.
double TData::RememberNumber(const CellSlot& s) {
    s.Number = ToNumber(s.Value);
    return s.Number;
}

void TData::SetValues(int i, std::string text) {
    if (i < 0) return;
    CellSlot& s = Slot(i);
    s.Value = std::move(text);
    // Must go with every change of the text, or Number would go on returning the value of the old
    // one.
    s.Number = std::numeric_limits<double>::quiet_NaN();
}

void TData::AssignValues(int i, std::string_view text) {
    if (i < 0) return;
    CellSlot& s = Slot(i);
    s.Value.assign(text.data(), text.size());
    s.Number = std::numeric_limits<double>::quiet_NaN();
}

// Stores the pointer without copying or interning, so format has to come from the pool or outlive
// the cell.
void TData::SetCell(int i, const CellFormat* format) {
    if (i < 0 || !format) return;
    Slot(i).Format = format;
    formulaMaskStale_ = true;
}

void TData::CopyCell(int i, const TData& from) {
    if (i < 0) return;
    CellSlot& s = Slot(i);
    // If from has no cell i, this yields empty text, and the format below becomes that of a new
    // record.
    s.Value = from.Values(i);
    s.Number = std::numeric_limits<double>::quiet_NaN();
    s.Format = &from.Cell(i);
    formulaMaskStale_ = true;
}

// Shared path of the attribute setters below. The pooled format may be in use by other cells, so
// the change is made to a copy, which is then interned. An edit that changes nothing leaves the
// pointer and the mask alone, though Slot may already have grown the record.
template <class F>
void TData::ChangeFormat(int i, F change) {
    if (i < 0) return;
    CellSlot& s = Slot(i);
    CellFormat f = *s.Format;
    change(f);
    if (!(f == *s.Format)) {
        s.Format = CellFormat::Intern(f);
        formulaMaskStale_ = true;
    }
}

void TData::SetFormulas(int i, std::string t) { ChangeFormat(i, [&](CellFormat& f) { f.Formula = std::move(t); }); }
void TData::SetAligns(int i, std::string t) { ChangeFormat(i, [&](CellFormat& f) { f.Align = std::move(t); }); }
void TData::SetLocks(int i, std::string t) { ChangeFormat(i, [&](CellFormat& f) { f.Lock = std::move(t); }); }
void TData::SetDecimals(int i, int8_t d) { ChangeFormat(i, [&](CellFormat& f) { f.Decimals = d; }); }
void TData::SetRounds(int i, std::string t) { ChangeFormat(i, [&](CellFormat& f) { f.Round = std::move(t); }); }
void TData::SetMaxLengths(int i, int32_t n) { ChangeFormat(i, [&](CellFormat& f) { f.MaxLength = n; }); }
void TData::SetEditMasks(int i, std::string t) { ChangeFormat(i, [&](CellFormat& f) { f.EditMask = std::move(t); }); }
void TData::SetFormats(int i, std::string t) { ChangeFormat(i, [&](CellFormat& f) { f.Format = std::move(t); }); }
void TData::SetBackColors(int i, int32_t c) { ChangeFormat(i, [&](CellFormat& f) { f.BackColor = c; }); }
void TData::SetFontColors(int i, int32_t c) { ChangeFormat(i, [&](CellFormat& f) { f.FontColor = c; }); }

// The remembered numbers travel with their texts, so they still match. The record keeps its own
// place in the tree and its tree node, but takes over the other's Seq.
void TData::CopyContentFrom(const TData& other) {
    Kind = other.Kind;
    Base = other.Base;
    Link = other.Link;
    Seq = other.Seq;
    ParentSeq = other.ParentSeq;
    Serial = other.Serial;
    Add = other.Add;
    Leveled = other.Leveled;
    cells_ = other.cells_;
    formulaMaskStale_ = true;
}

// ---- Document ----

TData* Document::Append(std::unique_ptr<TData> record) {
    // The raw pointer is fetched before the move empties record. Raising MaxSeq here keeps the
    // next number from AppendChild above those appended so far.
    TData* p = record.get();
    if (p && p->Seq > MaxSeq) MaxSeq = p->Seq;
    DataList.push_back(std::move(record));
    return p;
}

TData* AppendChild(Document& doc, TData* owner, int kind, int columns) {
    std::unique_ptr<TData> r = NewRecord(columns);
    r->Kind = kind;
    // With MaxSeq 7 the record gets Seq 8, and Append then raises MaxSeq to 8. Serial stays 0
    // until it is set separately.
    r->Seq = doc.MaxSeq + 1;
    r->ParentSeq = owner ? owner->Seq : 0;
    r->Owner = owner;
    TData* p = doc.Append(std::move(r));
    if (owner) {
        // A reference to the owner's own field, so assigning head starts the list there. Any kind
        // other than 0 goes to the total rows.
        TData*& head = kind == 0 ? owner->Rows : owner->TotalRows;
        if (!head) {
            head = p;
        } else {
            TData* last = head;
            while (last->Next) last = last->Next;
            last->Next = p;
            p->Prev = last;
        }
    }
    return p;
}

std::vector<TData*> Document::TopSheets() const {
    std::vector<TData*> tops;
    for (const auto& r : DataList)
        if (r->ParentSeq == 0 && r->Kind == 0) tops.push_back(r.get());
    return tops;
}

// ---- record operations ----

std::unique_ptr<TData> NewRecord(int columns) {
    // A negative count is taken as 0, and running out of memory gives null instead of an
    // exception.
    try {
        auto r = std::make_unique<TData>();
        r->Resize(columns < 0 ? 0 : columns, CellFormat::NewRecordDefault());
        return r;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Counts from first onward, so a record from the middle of a list leaves out those before it.
int CountList(const TData* first) {
    int n = 0;
    for (const TData* p = first; p; p = p->Next) ++n;
    return n;
}

int CountRows(const TData* record) { return record ? CountList(record->Rows) : 0; }

// Index 0 is the first row; a negative index or one past the end gives null.
TData* RowAt(const TData* record, int i) {
    if (!record || i < 0) return nullptr;
    TData* p = record->Rows;
    while (p && i > 0) {
        p = p->Next;
        --i;
    }
    return p;
}

TData* LastRow(const TData* record) {
    TData* p = record ? record->Rows : nullptr;
    if (p)
        while (p->Next) p = p->Next;
    return p;
}

// Numbers the direct rows from 1 in list order; total rows and deeper levels keep their serials.
void RenumberSerials(TData* record) {
    if (!record) return;
    int n = 1;
    for (TData* p = record->Rows; p; p = p->Next) p->Serial = n++;
}

const TData* TopSheetOf(const TData* record) {
    if (!record) return nullptr;
    // A malformed chain could loop; a walk longer than any tree can be stops.
    const TData* p = record;
    for (size_t steps = 0; p->Owner && steps < (1u << 30); ++steps) p = p->Owner;
    return p;
}

TData* TopSheetOf(TData* record) {
    return const_cast<TData*>(TopSheetOf(static_cast<const TData*>(record)));
}

// Serial counts from 1 and tree classes from 0, so a top sheet with Serial 3 uses class 2. Serial
// 0 gives -1, which the caption functions turn away by their range check.
int TreeClassIndex(const TData* record) {
    const TData* top = TopSheetOf(record);
    return top ? top->Serial - 1 : 0;
}

std::string TrimBlanks(const std::string& text) {
    // The unsigned casts in the loops keep bytes from 0x80 up from comparing as negative and being
    // trimmed as blanks.
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20) --e;
    return text.substr(b, e - b);
}

std::string TreeCaption(const Definitions& defs, const TData* record) {
    if (!record) return {};
    return TreeCaption(defs, record, TreeClassIndex(record));
}

std::string TreeCaption(const Definitions& defs, const TData* record, int k) {
    if (!record) return {};
    if (k < 0 || k >= defs.TreeClassCount()) return {};
    // The separator is empty for the first column. A blank cell still adds its separator, so
    // "Shop", "" and "A1" give "Shop  A1" with two spaces.
    std::string caption, separator;
    for (int c : defs.TreeClasses[k].CaptionCols) {
        caption += separator;
        caption += TrimBlanks(record->Values(c));
        separator = " ";
    }
    return caption;
}

bool IsCaptionColumn(const Definitions& defs, const TData* record, int column) {
    const int k = TreeClassIndex(record);
    if (k < 0 || k >= defs.TreeClassCount()) return false;
    const std::vector<int>& cols = defs.TreeClasses[k].CaptionCols;
    return std::find(cols.begin(), cols.end(), column) != cols.end();
}

std::vector<SheetTreeEntry> SheetTreeEntries(const Definitions& defs, const Document& doc) {
    std::vector<SheetTreeEntry> out;
    // Tree class of every record that has a node: a top sheet's own, else its
    // owner's, which has its node (and class) already.
    std::unordered_map<const TData*, int> classOf;
    // A single pass works when owners precede their rows in DataList: a record whose owner has no
    // class yet is skipped, and so is everything below it.
    for (const auto& r : doc.DataList) {
        TData* p = r.get();
        if (!(p->Rows || p->ParentSeq == 0)) continue;
        if (p->ParentSeq == 0 && p->Kind != 0) continue;
        int k;
        if (p->Owner) {
            auto it = classOf.find(p->Owner);
            if (it == classOf.end()) continue;  // an owner outside the tree
            k = it->second;
        } else {
            k = p->Serial - 1;
        }
        classOf.emplace(p, k);
        out.push_back({p, p->Owner, TreeCaption(defs, p, k)});
    }
    return out;
}

void SetCellByName(const Definitions& defs, TData* record, const std::string& name, std::string text) {
    if (!record) return;
    int c = defs.ColumnIndex(name);
    record->SetValues(c, std::move(text));
    // Comes after the write because TreeCaption reads the caption from the cells.
    if (record->TreeNode && IsCaptionColumn(defs, record, c)) record->TreeNode->SetCaption(TreeCaption(defs, record));
}

void LinkRecords(Document& doc) {
    // First record of each Seq, so a duplicate Seq attaches children to the first.
    std::unordered_map<int, TData*> bySeq;
    // Expects records not yet chained, since a second run would append rows that are already in a
    // list.
    bySeq.reserve(doc.DataList.size());
    // The maximum must be complete before renumbering, or a new number could equal one further
    // down. With Seqs 5, 5, 7 and MaxSeq 0 it becomes 7, the second 5 turns into 8 and MaxSeq ends
    // at 8.
    int maxSeq = doc.MaxSeq;
    for (auto& r : doc.DataList) {
        bySeq.emplace(r->Seq, r.get());
        maxSeq = std::max(maxSeq, r->Seq);
    }
    // Nothing can name a later record of a Seq already taken: it gets a number
    // of its own, or a save (which writes records in tree order) would change
    // which one is first and so the tree of the document read back.
    for (auto& r : doc.DataList) {
        // Records with Seq 0 keep it, and at the largest int duplicates stay as they are, because
        // another increment would overflow.
        if (r->Seq == 0 || bySeq.at(r->Seq) == r.get() || maxSeq == std::numeric_limits<int>::max()) continue;
        r->Seq = ++maxSeq;
        bySeq.emplace(r->Seq, r.get());
    }
    doc.MaxSeq = std::max(doc.MaxSeq, maxSeq);
    // Last record of each list, so appending stays linear.
    std::unordered_map<TData*, TData*> lastRow, lastTotal;
    for (auto& rp : doc.DataList) {
        TData* p = rp.get();
        if (p->ParentSeq == 0 && p->Kind == 0) continue;
        auto it = bySeq.find(p->ParentSeq);
        if (it == bySeq.end()) continue;
        TData* q = it->second;
        p->Owner = q;
        // Owner is already set here, so a record of another kind knows its owner but joins neither
        // list.
        if (p->Kind != 0 && p->Kind != 1) continue;
        TData*& head = p->Kind == 0 ? q->Rows : q->TotalRows;
        auto& lastMap = p->Kind == 0 ? lastRow : lastTotal;
        TData*& last = lastMap[q];
        if (!head) {
            head = p;
        } else {
            // Needed when the list had entries before this call: one walk finds its end, and the
            // map remembers it from then on.
            if (!last) for (last = head; last->Next; last = last->Next) {}
            last->Next = p;
            p->Prev = last;
        }
        last = p;
    }
}

// A Link that matches no Seq gives a null target, while a record with Link 0 keeps the LinkTarget
// it has.
void ResolveLinks(Document& doc) {
    std::unordered_map<int, TData*> bySeq;
    bySeq.reserve(doc.DataList.size());
    for (auto& r : doc.DataList) bySeq.emplace(r->Seq, r.get());
    for (auto& r : doc.DataList) {
        if (r->Link == 0) continue;
        auto it = bySeq.find(r->Link);
        r->LinkTarget = it == bySeq.end() ? nullptr : it->second;
    }
}

void ClearTreeNodes(TData* record) {
    if (!record) return;
    // An explicit stack instead of recursion, so a deep tree cannot exhaust the call stack. The
    // nodes themselves are not deleted.
    std::vector<TData*> stack{record};
    while (!stack.empty()) {
        TData* p = stack.back();
        stack.pop_back();
        p->TreeNode = nullptr;
        for (TData* q = p->Rows; q; q = q->Next) stack.push_back(q);
        for (TData* q = p->TotalRows; q; q = q->Next) stack.push_back(q);
    }
}

// Compares pointers, searching first, the siblings after it and their rows at any depth; total
// rows are not searched.
TData* IsInTree(TData* record, TData* first) {
    if (!record) return nullptr;
    std::vector<TData*> stack;
    if (first) stack.push_back(first);
    while (!stack.empty()) {
        TData* p = stack.back();
        stack.pop_back();
        for (; p; p = p->Next) {
            if (p == record) return record;
            if (p->Rows) stack.push_back(p->Rows);
        }
    }
    return nullptr;
}

// ---- catalogue ----

int ColumnIndex(const TClassDef& classDef, const std::string& name) {
    // The first exact match wins. A name that is not found gives 0, the same result as a match on
    // column 0.
    for (int i = 0; i < classDef.ColumnCount(); ++i)
        if (classDef.Columns[i].FieldName == name) return i;
    return 0;
}

// Defined out of line, at a point where TData is a complete type.
TDataDef::TDataDef() = default;
TDataDef::~TDataDef() = default;
TDataDef::TDataDef(TDataDef&&) noexcept = default;
TDataDef& TDataDef::operator=(TDataDef&&) noexcept = default;

Definitions::Definitions() = default;
Definitions::~Definitions() = default;
Definitions::Definitions(Definitions&&) noexcept = default;
Definitions& Definitions::operator=(Definitions&&) noexcept = default;

}  // namespace tavix
