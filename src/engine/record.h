// The document record TData and the small operations on records and lists.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue.h"

namespace tavix {

// The cell attributes other than the value. Thousands of cells share a few
// distinct combinations, so each combination exists once (see CellFormat::Intern)
// and cells point at it. A CellFormat never changes after it is interned.
struct CellFormat {
    std::string Formula;
    std::string Align;     // "0" left, "1" right, "2" centre
    std::string EditMask;
    std::string Format;    // display format
    std::string Lock;      // "1" locked
    std::string Round;     // "1" round, "2" down, "3" up, else none
    int8_t Decimals = 0;
    int32_t FontColor = 0;
    int32_t BackColor = 0;
    int32_t MaxLength = 0;

    bool operator==(const CellFormat&) const = default;

    // The shared instance equal to f; lives until the program ends.
    static const CellFormat* Intern(const CellFormat& f);
    // Attributes of a record made by NewRecord: align and lock "0", rest empty or 0.
    static const CellFormat* NewRecordDefault();
    // Attributes of a zero-initialised template record: everything empty or 0.
    static const CellFormat* Empty();
};

// The attributes of every cell of a record, in column order. Records with the
// same cells share one row (see CellFormatRow::Intern), which never changes.
struct CellFormatRow {
    std::vector<const CellFormat*> Cells;
    uint64_t FormulaMask = 0;  // bit i set when cell i (below 64) has a formula
    size_t Hash = 0;

    static const CellFormatRow* Intern(const CellFormat* const* cells, int count);
    static const CellFormatRow* None();  // no cells
};

// Where a document's records and their first cell values are made: large
// blocks handed out in order and given back all at once, when the document and
// every record made in it are gone (undo may keep some records longer).
class RecordArena {
public:
    RecordArena() = default;
    RecordArena(const RecordArena&) = delete;
    RecordArena& operator=(const RecordArena&) = delete;
    void* Allocate(size_t bytes);
    void Retain() { ++refs_; }
    void Release() {
        if (--refs_ == 0) delete this;
    }

private:
    ~RecordArena();
    std::vector<char*> chunks_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    long refs_ = 1;
};

// The window layer attaches its tree node to a record through this interface;
// the engine only ever asks it to show a new caption.
class TreeNodeRef {
public:
    virtual ~TreeNodeRef() = default;
    virtual void SetCaption(const std::string& caption) = 0;
};

struct TData {
    int Kind = 0;  // 0 row, 1 total row
    TreeNodeRef* TreeNode = nullptr;
    TData* Owner = nullptr;
    TData* Rows = nullptr;
    TData* TotalRows = nullptr;
    TData* Prev = nullptr;
    TData* Next = nullptr;
    TData* LinkTarget = nullptr;
    int Base = 0;
    int Link = 0;
    int Seq = 0;
    int ParentSeq = 0;
    int Serial = 0;
    uint8_t Add = 0;
    int Leveled = 0;

    TData() = default;
    TData(const TData& other);
    TData& operator=(const TData& other);
    ~TData();

    // Records made by new come from the heap, those of NewRecordIn from an
    // arena; delete gives each back where it came from.
    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    // Cell access by catalogue index. Reading a column beyond the record's
    // cells gives the attributes of a new record; writing grows the cells.
    // A value stays where it is until the record goes or its cells shrink.
    const std::string& Values(int i) const;
    // ToNumber(Values(i)), remembered until the value changes.
    double Number(int i) const;
    const std::string& Formulas(int i) const { return Cell(i).Formula; }
    const std::string& Aligns(int i) const { return Cell(i).Align; }
    const std::string& Locks(int i) const { return Cell(i).Lock; }
    int8_t Decimals(int i) const { return Cell(i).Decimals; }
    const std::string& Rounds(int i) const { return Cell(i).Round; }
    int32_t MaxLengths(int i) const { return Cell(i).MaxLength; }
    const std::string& EditMasks(int i) const { return Cell(i).EditMask; }
    const std::string& Formats(int i) const { return Cell(i).Format; }
    int32_t BackColors(int i) const { return Cell(i).BackColor; }
    int32_t FontColors(int i) const { return Cell(i).FontColor; }

    void SetValues(int i, std::string text);
    // SetValues copying into the cell's own buffer.
    void AssignValues(int i, std::string_view text);
    void SetFormulas(int i, std::string text);
    void SetAligns(int i, std::string text);
    void SetLocks(int i, std::string text);
    void SetDecimals(int i, int8_t d);
    void SetRounds(int i, std::string text);
    void SetMaxLengths(int i, int32_t n);
    void SetEditMasks(int i, std::string text);
    void SetFormats(int i, std::string text);
    void SetBackColors(int i, int32_t c);
    void SetFontColors(int i, int32_t c);

    const CellFormat& Cell(int i) const;
    void SetCell(int i, const CellFormat* format);
    // Every cell's attributes at once; the record then has row's cells.
    void SetCells(const CellFormatRow* row);
    const CellFormatRow& CellRow() const { return *formats_; }
    // Copies value and attributes of column i from another record.
    void CopyCell(int i, const TData& from);
    int CellCount() const { return static_cast<int>(formats_->Cells.size()); }
    // Asks the processor to fetch the record's values ahead of their use. A
    // recalculation waits mostly on memory: what it reads of a record should
    // be few lines, close together, and asked for early.
    void PrefetchCells() const {
        __builtin_prefetch(formats_);
        const char* p = reinterpret_cast<const char*>(values_);
        if (!p) return;
        for (size_t k = 0; k < 512; k += 64) __builtin_prefetch(p + k);
    }
    void Resize(int columns, const CellFormat* fill);
    // Bit i set when cell i (below 64) has a formula; recalculation visits only these.
    uint64_t FormulaMask() const { return formats_->FormulaMask; }

    // Header fields and cells; links are not copied.
    void CopyContentFrom(const TData& other);

    // The values of columns, in column order, into a block of the arena made
    // to hold them and `spare` more (the results of formulas to come); for a
    // record that has no values yet.
    struct ColumnText {
        int Column;
        std::string_view Text;
    };
    void PlaceValues(RecordArena& arena, const ColumnText* values, int count, int spare = 0);

private:
    // Only non-empty values are kept, in blocks of entries that never move:
    // a record's first block and, as values are added, further ones.
    struct ValueEntry {
        std::string Value;
        // ToNumber(Value) once asked for; NaN until then (ToNumber never gives NaN).
        mutable double Number;
    };
    struct ValueBlock {
        ValueBlock* Next;
        uint8_t Count;     // entries in use (an emptied one stays, marked free)
        uint8_t Capacity;
        bool OnHeap;
        uint16_t Columns[2];  // column of each entry; more follow when Capacity > 2
        ValueEntry* Entries() { return reinterpret_cast<ValueEntry*>(reinterpret_cast<char*>(this) + EntriesOffset(Capacity)); }
        const ValueEntry* Entries() const { return const_cast<ValueBlock*>(this)->Entries(); }
        static constexpr size_t EntriesOffset(int capacity) {
            const size_t columns = offsetof(ValueBlock, Columns) + sizeof(uint16_t) * capacity;
            return (columns + alignof(ValueEntry) - 1) & ~(alignof(ValueEntry) - 1);
        }
        static size_t Bytes(int capacity) { return EntriesOffset(capacity) + capacity * sizeof(ValueEntry); }
    };
    static constexpr uint16_t FreeEntry = 0xFFFF;
    static double RememberNumber(const ValueEntry& e);

    const CellFormatRow* formats_ = CellFormatRow::None();
    ValueBlock* values_ = nullptr;
    uint64_t valueMask_ = 0;  // bit i set when column i (below 64) has a value
    // One block, its entries in column order, none free, every column below
    // 64: the entry of a column is found by counting the values before it.
    bool dense_ = true;

    const ValueEntry* Find(int i) const;
    ValueEntry* Find(int i) { return const_cast<ValueEntry*>(static_cast<const TData*>(this)->Find(i)); }
    // The entry of column i, made (empty) when there is none.
    ValueEntry& Entry(int i);
    void ClearValue(int i);
    void DropValues();
    void CopyValuesFrom(const TData& other);
    void GrowCells(int columns);
    template <class F> void ChangeFormat(int i, F change);
};

// Cells are read on every evaluation; these stay inline.
inline const CellFormat& TData::Cell(int i) const {
    const std::vector<const CellFormat*>& cells = formats_->Cells;
    if (static_cast<unsigned>(i) < cells.size()) [[likely]] return *cells[i];
    return *CellFormat::NewRecordDefault();
}

inline const TData::ValueEntry* TData::Find(int i) const {
    if (static_cast<unsigned>(i) < 64) [[likely]] {
        if (!((valueMask_ >> i) & 1)) return nullptr;
        if (dense_) [[likely]] return values_->Entries() + std::popcount(valueMask_ & ((uint64_t(1) << i) - 1));
    } else if (i < 0 || i >= FreeEntry) {
        return nullptr;
    }
    for (const ValueBlock* b = values_; b; b = b->Next) {
        for (int k = 0; k < b->Count; ++k)
            if (b->Columns[k] == i) return b->Entries() + k;
    }
    return nullptr;
}

inline const std::string& TData::Values(int i) const {
    if (const ValueEntry* e = Find(i)) [[likely]] return e->Value;
    static const std::string empty;
    return empty;
}

inline double TData::Number(int i) const {
    if (const ValueEntry* e = Find(i)) [[likely]] {
        if (!std::isnan(e->Number)) [[likely]] return e->Number;
        return RememberNumber(*e);
    }
    return 0;  // an empty value
}

// A document's records and what belongs to them. The DataList owns every
// record; all links between records are plain pointers into it.
struct TRecordData;

struct Document {
    Document() = default;
    Document(Document&& other) noexcept;
    Document& operator=(Document&& other) noexcept;
    ~Document();

    std::deque<std::unique_ptr<TData>> DataList;
    int MaxSeq = 0;

    TData* Append(std::unique_ptr<TData> record);
    // Top sheets: Kind 0 and ParentSeq 0, in DataList order.
    std::vector<TData*> TopSheets() const;
    void Clear();
    // Where the reader makes this document's records.
    RecordArena& Arena();

private:
    RecordArena* arena_ = nullptr;
};

// A record with the default attributes for `columns` cells.
std::unique_ptr<TData> NewRecord(int columns);
// The same, made in arena.
std::unique_ptr<TData> NewRecordIn(RecordArena& arena, int columns);
// A new record of kind (0 row, 1 total row) in doc, holding the next Seq,
// appended to owner's rows or total rows (a top sheet when owner is null).
TData* AppendChild(Document& doc, TData* owner, int kind, int columns);

int CountList(const TData* first);
int CountRows(const TData* record);
TData* RowAt(const TData* record, int i);
// The last of record's rows; null when it has none.
TData* LastRow(const TData* record);
void RenumberSerials(TData* record);
TData* TopSheetOf(TData* record);
const TData* TopSheetOf(const TData* record);
int TreeClassIndex(const TData* record);
std::string TreeCaption(const Definitions& defs, const TData* record);
// The same for a record known to belong to tree class treeClass (0-based), so
// that callers walking a tree need not climb to the top for every record.
std::string TreeCaption(const Definitions& defs, const TData* record, int treeClass);
// True when column is one of the columns TreeCaption joins for record.
bool IsCaptionColumn(const Definitions& defs, const TData* record, int column);

// One node of the sheet tree the document window builds after reading a file:
// every top sheet (Kind 0, ParentSeq 0) and every record owning rows whose
// owner has a node, in DataList order, so a parent always comes first.
struct SheetTreeEntry {
    TData* Record = nullptr;
    TData* Parent = nullptr;  // the owner's node; null for a top sheet
    std::string Caption;
};
// Linear in the number of records, whatever the depth of the tree.
std::vector<SheetTreeEntry> SheetTreeEntries(const Definitions& defs, const Document& doc);
void SetCellByName(const Definitions& defs, TData* record, const std::string& name, std::string text);
// Builds Owner, Rows, TotalRows, Prev and Next from ParentSeq, in DataList
// order; a record whose ParentSeq names several records belongs to the first.
// Later records of a Seq already taken are renumbered above MaxSeq (which is
// raised), so that writing the document and reading it back keeps its tree.
void LinkRecords(Document& doc);
// Sets LinkTarget of every record with a Link to the first record of that Seq.
void ResolveLinks(Document& doc);
void ClearTreeNodes(TData* record);
TData* IsInTree(TData* record, TData* first);

// Leading and trailing blanks and control characters removed.
std::string TrimBlanks(const std::string& text);

}  // namespace tavix
