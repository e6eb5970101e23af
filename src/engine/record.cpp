/*
 * Keeps a document's records and the tree they form. A record holds its non-empty cell texts in
 * its own value blocks, while its attributes are one pointer to a shared row that never changes,
 * so restyling a cell finds or makes another row and swaps the pointer. Records lie on the heap or
 * in a reference-counted arena, and a prefix before each tells delete which. The document owns
 * them in a flat list; LinkRecords turns their sequence numbers into owner and sibling pointers,
 * which the counting, caption and tree functions follow.
 */
#include "engine/record.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include <functional>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "engine/numbertext.h"

namespace tavix {

namespace {

// Equal formats must hash equal, so only fields that operator== compares may go in. Leaving one
// out would cost collisions, not correctness.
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
        mix(static_cast<size_t>(static_cast<uint32_t>(f.FontColor)));
        mix(static_cast<size_t>(static_cast<uint32_t>(f.BackColor)));
        mix(static_cast<size_t>(static_cast<uint32_t>(f.MaxLength)));
        return v;
    }
};

// Node-based, so pointers to elements stay valid while it grows.
std::unordered_set<CellFormat, CellFormatHash>& Pool() {
    // Allocated once and never deleted, so interned pointers stay valid even while other static
    // objects are destroyed at exit.
    static auto* pool = new std::unordered_set<CellFormat, CellFormatHash>();
    return *pool;
}

}  // namespace

// insert hands back the element already there when an equal one exists, so two interned formats
// are equal exactly when their addresses are. The row pool, the step caches and SetCell rely on
// this and compare addresses alone.
const CellFormat* CellFormat::Intern(const CellFormat& f) {
    return &*Pool().insert(f).first;
}

const CellFormat* CellFormat::NewRecordDefault() {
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

// ---- rows of cell attributes ----

namespace {

// A view of the caller's array with its hash worked out once. The pool is searched with it
// directly, so a hit copies no cells.
struct RowKey {
    const CellFormat* const* Cells;
    size_t Count;
    size_t Hash;
};

// Hashes the addresses of the formats, not their contents, which is enough because formats are
// interned.
size_t HashCells(const CellFormat* const* cells, size_t count) {
    size_t v = count;
    for (size_t k = 0; k < count; ++k)
        v ^= std::hash<const void*>()(cells[k]) + 0x9e3779b97f4a7c15ULL + (v << 6) + (v >> 2);
    return v;
}

struct RowHash {
    using is_transparent = void;
    size_t operator()(const CellFormatRow& r) const noexcept { return r.Hash; }
    size_t operator()(const RowKey& k) const noexcept { return k.Hash; }
};

struct RowEqual {
    using is_transparent = void;
    // The sizes are compared first because std::equal reads as many cells as r has, whatever the
    // length of the other array.
    static bool Same(const CellFormatRow& r, const CellFormat* const* cells, size_t count) {
        return r.Cells.size() == count && std::equal(r.Cells.begin(), r.Cells.end(), cells);
    }
    bool operator()(const CellFormatRow& a, const CellFormatRow& b) const { return Same(a, b.Cells.data(), b.Cells.size()); }
    bool operator()(const RowKey& k, const CellFormatRow& r) const { return Same(r, k.Cells, k.Count); }
    bool operator()(const CellFormatRow& r, const RowKey& k) const { return Same(r, k.Cells, k.Count); }
};

std::unordered_set<CellFormatRow, RowHash, RowEqual>& RowPool() {
    static auto* pool = new std::unordered_set<CellFormatRow, RowHash, RowEqual>();
    return *pool;
}

}  // namespace

// The array is read only during the call, but the formats in it must be interned ones, since the
// row keeps their addresses. With a count of 0 the array may be null.
const CellFormatRow* CellFormatRow::Intern(const CellFormat* const* cells, int count) {
    if (count < 0) count = 0;
    const RowKey key{cells, static_cast<size_t>(count), HashCells(cells, static_cast<size_t>(count))};
    auto& pool = RowPool();
    auto it = pool.find(key);
    if (it != pool.end()) return &*it;
    CellFormatRow row;
    row.Cells.assign(cells, cells + count);
    // Set before the insert: RowHash returns this stored value and computes nothing.
    row.Hash = key.Hash;
    // The mask has 64 bits and a shift by 64 or more is undefined, so later columns are left out.
    // Formulas in columns 0 and 3 give 1 + 8 = 9.
    for (int i = 0; i < count && i < 64; ++i)
        if (!cells[i]->Formula.empty()) row.FormulaMask |= uint64_t(1) << i;
    return &*pool.insert(std::move(row)).first;
}

const CellFormatRow* CellFormatRow::None() {
    static const CellFormatRow* none = Intern(nullptr, 0);
    return none;
}

namespace {

// Records are built and restyled cell by cell, mostly through the same few
// steps (a new record's row given a template's cell, a column restyled):
// each step once interned is remembered. Rows live as long as the program.
struct Step {
    const CellFormatRow* From = nullptr;
    const CellFormat* Format = nullptr;
    // Both users look up 0 or more, so -1 marks a step that matches no request.
    int Column = -1;
    const CellFormatRow* To = nullptr;
};

// Gives the row equal to from but with format in column i. Rows never change and are never freed,
// so a remembered step cannot go stale.
const CellFormatRow* WithCell(const CellFormatRow* from, int i, const CellFormat* format) {
    static Step steps[4096];
    const size_t h = (std::hash<const void*>()(from) * 31 + std::hash<const void*>()(format)) * 31 + i;
    // Folds the higher bits into the low 12 to pick one of 4096 slots. Two steps that share a slot
    // overwrite each other; the lost one is interned again and gives the same row.
    Step& s = steps[(h ^ (h >> 12)) & 4095];
    if (s.From == from && s.Format == format && s.Column == i) return s.To;
    std::vector<const CellFormat*> cells(from->Cells);
    // Cells between the old end and column i get the new-record attributes: with 3 cells and i = 5
    // the row becomes 6 long, and columns 3 and 4 are defaults.
    if (i >= static_cast<int>(cells.size())) cells.resize(i + 1, CellFormat::NewRecordDefault());
    cells[i] = format;
    s = {from, format, i, CellFormatRow::Intern(cells.data(), static_cast<int>(cells.size()))};
    return s.To;
}

// Cuts or pads a row to the given width. One remembered step is enough for a run of records that
// all start from the same row and grow to the same width.
const CellFormatRow* Resized(const CellFormatRow* from, int columns, const CellFormat* fill) {
    static Step last;  // Column holds the count of columns
    if (last.From == from && last.Format == fill && last.Column == columns) return last.To;
    std::vector<const CellFormat*> cells(from->Cells);
    cells.resize(columns, fill);
    last = {from, fill, columns, CellFormatRow::Intern(cells.data(), columns)};
    return last.To;
}

}  // namespace

// ---- the arena ----

namespace {
constexpr size_t ArenaChunk = size_t(1) << 20;
constexpr size_t ArenaAlign = 16;
}  // namespace

// Sizes are rounded up to a multiple of 16, so 20 bytes take 32 and the next block starts aligned
// too. At first both pointers are null, no room is left, and the first request fetches a chunk.
void* RecordArena::Allocate(size_t bytes) {
    bytes = (bytes + ArenaAlign - 1) & ~(ArenaAlign - 1);
    if (static_cast<size_t>(end_ - next_) < bytes) {
        // A quarter is 262144 bytes; anything larger is allocated at its exact size. When a
        // smaller request does not fit, a new chunk begins and the tail of the old one stays
        // unused.
        const size_t size = bytes > ArenaChunk / 4 ? bytes : ArenaChunk;
        char* chunk = static_cast<char*>(::operator new(size));
        chunks_.push_back(chunk);
        // A block larger than a chunk's quarter has its own; the current chunk goes on.
        if (size != ArenaChunk) return chunk;
        next_ = chunk;
        end_ = chunk + size;
    }
    char* p = next_;
    next_ += bytes;
    return p;
}

// Gives back raw memory only and runs no destructors. That is enough because each record made here
// holds a reference until its own destructor has run.
RecordArena::~RecordArena() {
    for (char* c : chunks_) ::operator delete(c);
}

// ---- TData storage ----

namespace {
// Every record carries the arena it was made in (none for the heap) just before it.
struct alignas(16) RecordPrefix {
    // The alignment makes the prefix 16 bytes long, so the TData after it is aligned as well, and
    // operator delete finds the prefix by stepping back exactly one.
    RecordArena* Arena;
};
}  // namespace


// The compiler would pair the global allocation inside with TData's own
// delete and warn; the pointer is hidden from that check.
void* TData::operator new(size_t bytes) {
    void* p = ::operator new(sizeof(RecordPrefix) + bytes);
    static_cast<RecordPrefix*>(p)->Arena = nullptr;
    void* r = static_cast<RecordPrefix*>(p) + 1;
    asm("" : "+r"(r));
    return r;
}

// Made in place; hidden from the same check.
TData* MakeInArena(RecordArena& arena) {
    void* p = arena.Allocate(sizeof(RecordPrefix) + sizeof(TData));
    static_cast<RecordPrefix*>(p)->Arena = &arena;
    // The global placement form is needed here: TData's own operator new takes only a size.
    TData* r = ::new (static_cast<RecordPrefix*>(p) + 1) TData();
    // Taken once the record is constructed, and given back by TData::operator delete. A
    // constructor that throws thus leaves no reference behind.
    arena.Retain();
    asm("" : "+r"(r));
    return r;
}

// Runs after the destructor. A record in an arena gives back no memory of its own; it drops its
// reference, and the last one frees all the chunks.
void TData::operator delete(void* p) {
    if (!p) return;
    RecordPrefix* prefix = static_cast<RecordPrefix*>(p) - 1;
    if (prefix->Arena) prefix->Arena->Release();
    else ::operator delete(prefix);
}

// Copies the links as well, so the copy points at the same neighbours although none of them points
// back at it. The attribute row is shared, the values are duplicated, and the storage prefix
// belongs to wherever the copy is made.
TData::TData(const TData& other)
    : Kind(other.Kind), TreeNode(other.TreeNode), Owner(other.Owner), Rows(other.Rows), TotalRows(other.TotalRows),
      Prev(other.Prev), Next(other.Next), LinkTarget(other.LinkTarget), Base(other.Base), Link(other.Link),
      Seq(other.Seq), ParentSeq(other.ParentSeq), Serial(other.Serial), Add(other.Add), Leveled(other.Leveled),
      formats_(other.formats_) {
    CopyValuesFrom(other);
}

TData& TData::operator=(const TData& other) {
    if (this == &other) return *this;
    // The links, then everything CopyContentFrom copies.
    TreeNode = other.TreeNode;
    Owner = other.Owner;
    Rows = other.Rows;
    TotalRows = other.TotalRows;
    Prev = other.Prev;
    Next = other.Next;
    LinkTarget = other.LinkTarget;
    CopyContentFrom(other);
    return *this;
}

TData::~TData() { DropValues(); }

// Destroys the values and returns to the empty state. Freed entries still hold a constructed
// string, so each one up to Count is destroyed.
void TData::DropValues() {
    for (ValueBlock* b = values_; b;) {
        ValueBlock* next = b->Next;
        ValueEntry* e = b->Entries();
        for (int k = 0; k < b->Count; ++k) e[k].~ValueEntry();
        // A block in an arena is not freed here; its memory stays until the arena goes.
        if (b->OnHeap) ::operator delete(b);
        b = next;
    }
    // With no mask bit set Find answers null before it touches values_, so dense_ may be true with
    // no block at all.
    values_ = nullptr;
    valueMask_ = 0;
    dense_ = true;
}

// Rebuilds the values without free entries, so a copy may be dense where its source was not. The
// test for itself must come before DropValues, which would destroy the source.
void TData::CopyValuesFrom(const TData& other) {
    if (&other == this) return;
    DropValues();
    int count = 0;
    for (const ValueBlock* b = other.values_; b; b = b->Next)
        for (int k = 0; k < b->Count; ++k) count += b->Columns[k] != FreeEntry;
    if (count == 0) return;
    // One block holding them all (more only past a block's 255 entries).
    dense_ = count <= 255;
    int previous = -1;
    ValueBlock* block = nullptr;
    ValueBlock** tail = &values_;
    for (const ValueBlock* b = other.values_; b; b = b->Next) {
        for (int k = 0; k < b->Count; ++k) {
            if (b->Columns[k] == FreeEntry) continue;
            if (!block || block->Count == block->Capacity) {
                // count is what still has to be placed: 300 values make one block of 255 and one
                // of 45.
                const int capacity = std::min(count, 255);
                count -= capacity;
                block = static_cast<ValueBlock*>(::operator new(ValueBlock::Bytes(capacity)));
                block->Next = nullptr;
                block->Count = 0;
                block->Capacity = static_cast<uint8_t>(capacity);
                block->OnHeap = true;
                *tail = block;
                tail = &block->Next;
            }
            const ValueEntry& from = b->Entries()[k];
            // Entries keep the order of the source, so one column out of order or past 63 rules
            // out finding entries by counting mask bits.
            if (b->Columns[k] >= 64 || b->Columns[k] < previous) dense_ = false;
            previous = b->Columns[k];
            // The remembered number goes along, which spares the copy a new conversion.
            new (block->Entries() + block->Count) ValueEntry{from.Value, from.Number};
            block->Columns[block->Count++] = b->Columns[k];
        }
    }
    valueMask_ = other.valueMask_;
}

double TData::RememberNumber(const ValueEntry& e) {
    e.Number = ToNumber(e.Value);
    return e.Number;
}

// The remembered number is reset in either case because the caller is about to write a new text.
// An entry taken over from a cleared value already has a constructed, empty string.
TData::ValueEntry& TData::Entry(int i) {
    if (ValueEntry* e = Find(i)) {
        e->Number = std::numeric_limits<double>::quiet_NaN();
        return *e;
    }
    // A free entry is taken first, else one at the end of a block with room.
    ValueBlock* last = nullptr;
    ValueBlock* room = nullptr;
    int slot = -1;
    for (ValueBlock* b = values_; b && slot < 0; b = b->Next) {
        for (int k = 0; k < b->Count; ++k)
            if (b->Columns[k] == FreeEntry) {
                room = b;
                slot = k;
                break;
            }
        last = b;
    }
    if (slot < 0) {
        for (ValueBlock* b = values_; b; b = b->Next)
            if (b->Count < b->Capacity) room = b;
        if (!room) {
            // A record filled one value at a time gets one block for most of
            // them (a chain is slower to search), then blocks as large as all before.
            int count = 0;
            for (ValueBlock* b = values_; b; b = b->Next) count += b->Count;
            // The first block for 100 columns holds 50 entries, for 10 columns 12. At this point
            // the blocks are full, so count is their total: after 50 comes another 50, then 100,
            // then 200, then 255, the most a uint8_t Count can hold.
            const int capacity = std::clamp(values_ ? count : std::max(12, CellCount() / 2), 4, 255);
            room = static_cast<ValueBlock*>(::operator new(ValueBlock::Bytes(capacity)));
            room->Next = nullptr;
            room->Count = 0;
            room->Capacity = static_cast<uint8_t>(capacity);
            room->OnHeap = true;
            if (last) last->Next = room;
            else values_ = room;
        }
        slot = room->Count++;
        // This memory is raw, so the entry has to be constructed before anything is assigned to
        // it.
        new (room->Entries() + slot) ValueEntry{std::string(), std::numeric_limits<double>::quiet_NaN()};
    }
    // Still dense while values come in column order into the first block.
    if (dense_) dense_ = room == values_ && slot == room->Count - 1 && i < 64 && (valueMask_ >> i) == 0;
    room->Columns[slot] = static_cast<uint16_t>(i);
    if (i < 64) valueMask_ |= uint64_t(1) << i;
    ValueEntry& e = room->Entries()[slot];
    e.Number = std::numeric_limits<double>::quiet_NaN();
    return e;
}

// Callers pass a column of 0 or more. For the first 64 the mask answers at once when there is
// nothing to clear.
void TData::ClearValue(int i) {
    if (i < 64 && !((valueMask_ >> i) & 1)) return;
    for (ValueBlock* b = values_; b; b = b->Next)
        for (int k = 0; k < b->Count; ++k)
            if (b->Columns[k] == i) {
                // Its memory goes; the entry stays where it is, free for the next value.
                std::string().swap(b->Entries()[k].Value);
                b->Columns[k] = FreeEntry;
                // The hole would put a count of mask bits off by one for the entries after it, so
                // Find must search by column from now on.
                dense_ = false;
                if (i < 64) valueMask_ &= ~(uint64_t(1) << i);
                return;
            }
}

// Expects columns from 0 up to below FreeEntry, in rising order. The texts are copied into
// strings, so the views need to last only for the call.
void TData::PlaceValues(RecordArena& arena, const ColumnText* values, int count, int spare) {
    DropValues();
    if (count < 0) count = 0;
    if (spare < 0) spare = 0;
    dense_ = count + spare <= 255;
    for (int k = 0; k < count && dense_; ++k)
        dense_ = values[k].Column < 64 && (k == 0 || values[k - 1].Column < values[k].Column);
    int at = 0;
    // Goes on while spare room is still owed, even without values. 200 values and 100 spare make a
    // block of 255 with 55 free entries, then an empty one of 45.
    while (at < count || spare > 0) {
        const int n = std::min(count - at, 255);
        const int capacity = std::min(n + spare, 255);
        spare -= capacity - n;
        ValueBlock* b = static_cast<ValueBlock*>(arena.Allocate(ValueBlock::Bytes(capacity)));
        b->Next = nullptr;
        b->Count = static_cast<uint8_t>(n);
        b->Capacity = static_cast<uint8_t>(capacity);
        b->OnHeap = false;
        ValueEntry* e = b->Entries();
        for (int k = 0; k < n; ++k) {
            const ColumnText& v = values[at + k];
            b->Columns[k] = static_cast<uint16_t>(v.Column);
            new (e + k) ValueEntry{std::string(v.Text), std::numeric_limits<double>::quiet_NaN()};
            if (v.Column < 64) valueMask_ |= uint64_t(1) << v.Column;
        }
        ValueBlock** tail = &values_;
        while (*tail) tail = &(*tail)->Next;
        *tail = b;
        at += n;
    }
    // Looks only at the last value, which has the highest column when they come in order.
    if (count > 0 && values[count - 1].Column >= CellCount()) GrowCells(values[count - 1].Column + 1);
}

void TData::GrowCells(int columns) {
    if (columns <= CellCount()) return;
    formats_ = Resized(formats_, columns, CellFormat::NewRecordDefault());
}

// Replaces the attribute row, then clears values past the new end. ClearValue only marks entries
// free and unlinks no block, so the chain can be walked meanwhile.
void TData::Resize(int columns, const CellFormat* fill) {
    if (columns < 0) columns = 0;
    formats_ = Resized(formats_, columns, fill);
    // Values of cells cut off go with them.
    for (ValueBlock* b = values_; b; b = b->Next)
        for (int k = 0; k < b->Count; ++k)
            if (b->Columns[k] != FreeEntry && b->Columns[k] >= columns) ClearValue(b->Columns[k]);
}

// An empty text removes the value but still widens the record: setting column 7 to empty in a
// record of 5 cells leaves it with 8. Columns from 65535 up are ignored because that number marks
// a free entry.
void TData::SetValues(int i, std::string text) {
    if (i < 0 || i >= FreeEntry) return;
    if (i >= CellCount()) GrowCells(i + 1);
    if (text.empty()) return ClearValue(i);
    Entry(i).Value = std::move(text);
}

void TData::AssignValues(int i, std::string_view text) {
    if (i < 0 || i >= FreeEntry) return;
    if (i >= CellCount()) GrowCells(i + 1);
    if (text.empty()) return ClearValue(i);
    // Writing into the existing string reuses its buffer. It bypasses Entry, so the remembered
    // number has to be reset here.
    if (ValueEntry* e = Find(i)) {
        e->Value.assign(text.data(), text.size());
        e->Number = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    // text may lie in another of this record's values: copied before any entry is made.
    std::string copy(text);
    Entry(i).Value = std::move(copy);
}

// format must be an interned pointer, because it is compared and stored by address. Setting the
// format a cell already has changes nothing.
void TData::SetCell(int i, const CellFormat* format) {
    if (i < 0 || !format) return;
    if (i < CellCount() && formats_->Cells[i] == format) return;
    formats_ = WithCell(formats_, i, format);
}

void TData::SetCells(const CellFormatRow* row) {
    if (!row) return;
    formats_ = row;
    for (ValueBlock* b = values_; b; b = b->Next)
        for (int k = 0; k < b->Count; ++k)
            if (b->Columns[k] != FreeEntry && b->Columns[k] >= CellCount()) ClearValue(b->Columns[k]);
}

void TData::CopyCell(int i, const TData& from) {
    if (i < 0) return;
    // The address stays good while the cells change, since interned formats are never freed; from
    // may therefore be this very record. A column beyond from's cells brings the default
    // attributes and no value.
    const CellFormat* format = &from.Cell(i);
    SetValues(i, from.Values(i));
    SetCell(i, format);
}

// Interned formats are shared, so the change is made on a copy, which is interned, and only this
// record's cell is pointed at the result. An unchanged copy is not interned again.
template <class F>
void TData::ChangeFormat(int i, F change) {
    if (i < 0) return;
    if (i >= CellCount()) GrowCells(i + 1);
    CellFormat f = Cell(i);
    change(f);
    if (!(f == Cell(i))) SetCell(i, CellFormat::Intern(f));
}

// Moving t out inside the lambda is sound because ChangeFormat calls it at most once; the other
// text setters rely on the same.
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

// The number in Link is copied, but LinkTarget, the owner, the siblings and the tree node keep
// what this record had.
void TData::CopyContentFrom(const TData& other) {
    Kind = other.Kind;
    Base = other.Base;
    Link = other.Link;
    Seq = other.Seq;
    ParentSeq = other.ParentSeq;
    Serial = other.Serial;
    Add = other.Add;
    Leveled = other.Leveled;
    formats_ = other.formats_;
    CopyValuesFrom(other);
}

// ---- Document ----

Document::Document(Document&& other) noexcept
    : DataList(std::move(other.DataList)), MaxSeq(other.MaxSeq), arena_(other.arena_) {
    // The document's arena reference moves over with the pointer, so the count stays as it was and
    // the source must forget it, or it would be released twice.
    other.arena_ = nullptr;
    other.MaxSeq = 0;
}

Document& Document::operator=(Document&& other) noexcept {
    if (this == &other) return *this;
    DataList = std::move(other.DataList);
    MaxSeq = other.MaxSeq;
    // Drops only the document's own reference. Records taken out of the list and still alive hold
    // theirs and keep the arena.
    if (arena_) arena_->Release();
    arena_ = other.arena_;
    other.arena_ = nullptr;
    other.MaxSeq = 0;
    return *this;
}

Document::~Document() {
    DataList.clear();
    if (arena_) arena_->Release();
}

void Document::Clear() {
    DataList.clear();
    MaxSeq = 0;
    if (arena_) arena_->Release();
    // Forgotten so that the next call of Arena starts a new one.
    arena_ = nullptr;
}

RecordArena& Document::Arena() {
    // A new arena starts with one reference, which is the document's.
    if (!arena_) arena_ = new RecordArena();
    return *arena_;
}

// MaxSeq only rises here, so MaxSeq + 1 is a number no appended record has used.
TData* Document::Append(std::unique_ptr<TData> record) {
    TData* p = record.get();
    if (p && p->Seq > MaxSeq) MaxSeq = p->Seq;
    DataList.push_back(std::move(record));
    return p;
}

// With MaxSeq 7 the new record gets Seq 8, and Append then raises MaxSeq to 8. ParentSeq and Owner
// are set together, so the tree can be rebuilt from the numbers alone.
TData* AppendChild(Document& doc, TData* owner, int kind, int columns) {
    std::unique_ptr<TData> r = NewRecord(columns);
    r->Kind = kind;
    r->Seq = doc.MaxSeq + 1;
    r->ParentSeq = owner ? owner->Seq : 0;
    r->Owner = owner;
    TData* p = doc.Append(std::move(r));
    if (owner) {
        TData*& head = kind == 0 ? owner->Rows : owner->TotalRows;
        if (!head) {
            head = p;
        } else {
            // Walks the whole list on each call, so filling a long one this way takes quadratic
            // time.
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
    // Running out of memory comes back as null, not as an exception; a half-made record is
    // destroyed on the way out.
    try {
        auto r = std::make_unique<TData>();
        r->Resize(columns < 0 ? 0 : columns, CellFormat::NewRecordDefault());
        return r;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<TData> NewRecordIn(RecordArena& arena, int columns) {
    try {
        // The ordinary unique_ptr fits an arena record too, since TData's own delete reads the
        // prefix and drops the arena reference.
        std::unique_ptr<TData> r(MakeInArena(arena));
        if (columns > 0) r->Resize(columns, CellFormat::NewRecordDefault());
        return r;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int CountList(const TData* first) {
    int n = 0;
    for (const TData* p = first; p; p = p->Next) ++n;
    return n;
}

int CountRows(const TData* record) { return record ? CountList(record->Rows) : 0; }

// i counts from 0; null comes back for a negative i or one past the last row.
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

// Numbers the rows from 1 in list order and leaves total rows alone.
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

// A top sheet with Serial 1 has class 0. Serial 0 gives -1, which TreeCaption and IsCaptionColumn
// turn away by their range test.
int TreeClassIndex(const TData* record) {
    const TData* top = TopSheetOf(record);
    return top ? top->Serial - 1 : 0;
}

std::string TrimBlanks(const std::string& text) {
    // The unsigned cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would
    // be negative and be trimmed. A text of blanks alone ends with b equal to e and gives an empty
    // string.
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
    // The separator is empty for the first column and a blank afterwards, even around an empty
    // value: "A", "" and "B" join to "A  B" with two blanks.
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

// One pass in DataList order, with each class looked up from the owner's. It needs the links and
// serials in place and an owner listed before its children, since an owner not yet met counts as
// outside the tree.
std::vector<SheetTreeEntry> SheetTreeEntries(const Definitions& defs, const Document& doc) {
    std::vector<SheetTreeEntry> out;
    // Tree class of every record that has a node: a top sheet's own, else its
    // owner's, which has its node (and class) already.
    std::unordered_map<const TData*, int> classOf;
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
    // The caption is put together from the record's values, so the new text must be stored first.
    if (record->TreeNode && IsCaptionColumn(defs, record, c)) record->TreeNode->SetCaption(TreeCaption(defs, record));
}

// Takes the list pointers as they are and adds to their ends, so it expects records that are not
// yet linked.
void LinkRecords(Document& doc) {
    // First record of each Seq, so a duplicate Seq attaches children to the first.
    std::unordered_map<int, TData*> bySeq;
    bySeq.reserve(doc.DataList.size());
    int maxSeq = doc.MaxSeq;
    for (auto& r : doc.DataList) {
        bySeq.emplace(r->Seq, r.get());
        maxSeq = std::max(maxSeq, r->Seq);
    }
    // Nothing can name a later record of a Seq already taken: it gets a number
    // of its own, or a save (which writes records in tree order) would change
    // which one is first and so the tree of the document read back.
    for (auto& r : doc.DataList) {
        // Seqs 1, 2, 2 with MaxSeq 2 become 1, 2, 3 and MaxSeq 3. Seq 0 is left as it is, and
        // renumbering stops at the largest int instead of overflowing.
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
        // A ParentSeq that names no record leaves the record without an owner and in no list.
        if (it == bySeq.end()) continue;
        TData* q = it->second;
        p->Owner = q;
        // Records of other kinds learn their owner but join neither list.
        if (p->Kind != 0 && p->Kind != 1) continue;
        TData*& head = p->Kind == 0 ? q->Rows : q->TotalRows;
        auto& lastMap = p->Kind == 0 ? lastRow : lastTotal;
        TData*& last = lastMap[q];
        if (!head) {
            head = p;
        } else {
            // last is null here only when the list existed before this call; its end is then
            // searched for once and remembered.
            if (!last) for (last = head; last->Next; last = last->Next) {}
            last->Next = p;
            p->Prev = last;
        }
        last = p;
    }
}

// A Link that names no record sets LinkTarget to null; a Link of 0 leaves it untouched.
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

// Covers the record and all below it, total rows included, but not its siblings. The nodes
// themselves are not deleted. An explicit stack keeps a deep tree from using up the call stack.
void ClearTreeNodes(TData* record) {
    if (!record) return;
    std::vector<TData*> stack{record};
    while (!stack.empty()) {
        TData* p = stack.back();
        stack.pop_back();
        p->TreeNode = nullptr;
        for (TData* q = p->Rows; q; q = q->Next) stack.push_back(q);
        for (TData* q = p->TotalRows; q; q = q->Next) stack.push_back(q);
    }
}

// Searches first, the siblings after it and the rows beneath them; lists of total rows are not
// entered. record is only compared by address and never read.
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
    // The first column of that name wins. A result of 0 means either column 0 or that no column
    // has the name.
    for (int i = 0; i < classDef.ColumnCount(); ++i)
        if (classDef.Columns[i].FieldName == name) return i;
    return 0;
}

TDataDef::TDataDef() = default;
TDataDef::~TDataDef() = default;
TDataDef::TDataDef(TDataDef&&) noexcept = default;
TDataDef& TDataDef::operator=(TDataDef&&) noexcept = default;

Definitions::Definitions() = default;
Definitions::~Definitions() = default;
Definitions::Definitions(Definitions&&) noexcept = default;
Definitions& Definitions::operator=(Definitions&&) noexcept = default;

}  // namespace tavix
