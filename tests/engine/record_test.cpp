#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/numbertext.h"
#include "engine/record.h"

using namespace tavix;

namespace {

// Four columns, 0 to 3, the last two holding values, and one tree class whose captions join
// columns 0 and 1. Tests rely on these positions.
Definitions SmallDefinitions() {
    Definitions d;
    for (const char* n : {"品名", "規格", "数量", "金額"}) {
        TClass c;
        c.FieldName = n;
        c.ValueType = std::string(n) == "数量" || std::string(n) == "金額";
        d.ClassDef.Columns.push_back(c);
    }
    TTreeClass t;
    t.Name = "見積";
    t.CaptionCols = {0, 1};
    d.TreeClasses.push_back(t);
    return d;
}

// Stores the parent as a number only; Owner and the row lists stay unset until LinkRecords runs. A
// parentSeq of 0 makes a top sheet, kind 0 a row and kind 1 a total row. The document owns the
// record and the returned pointer only borrows it.
TData* Add(Document& doc, int seq, int parentSeq, int kind) {
    auto r = NewRecord(4);
    r->Seq = seq;
    r->ParentSeq = parentSeq;
    r->Kind = kind;
    return doc.Append(std::move(r));
}

// Stands in for a window's tree node and keeps each caption it is sent, so a test can count the
// updates as well as read them.
struct RecordingNode : TreeNodeRef {
    std::vector<std::string> captions;
    void SetCaption(const std::string& c) override { captions.push_back(c); }
};

}  // namespace

// Defaults are not uniformly empty: Aligns and Locks start as "0", Rounds as "".
TEST(NewRecord, Defaults) {
    auto r = NewRecord(3);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->CellCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r->Values(i), "");
        EXPECT_EQ(r->Formulas(i), "");
        EXPECT_EQ(r->Aligns(i), "0");
        EXPECT_EQ(r->Locks(i), "0");
        EXPECT_EQ(r->Rounds(i), "");
        EXPECT_EQ(r->Decimals(i), 0);
        EXPECT_EQ(r->BackColors(i), 0);
    }
    EXPECT_EQ(r->Seq, 0);
    EXPECT_EQ(r->Add, 0);
    EXPECT_EQ(r->Owner, nullptr);
}

TEST(CellAttributes, SharedUntilChanged) {
    auto a = NewRecord(2), b = NewRecord(2);
    // Compares addresses: untouched cells of two different records point to the same attribute
    // object, so a setter must switch a cell to another object and never alter the shared one.
    EXPECT_EQ(&a->Cell(0), &b->Cell(1));
    a->SetFormulas(0, "数量*単価");
    a->SetAligns(0, "1");
    EXPECT_EQ(a->Formulas(0), "数量*単価");
    EXPECT_EQ(b->Formulas(0), "");
    b->SetFormulas(0, "数量*単価");
    b->SetAligns(0, "1");
    EXPECT_EQ(&a->Cell(0), &b->Cell(0));  // equal attributes are one object
    // Writing past the cells grows the record; reading past them gives defaults.
    a->SetValues(10, "x");
    EXPECT_EQ(a->CellCount(), 11);
    EXPECT_EQ(a->Values(10), "x");
    EXPECT_EQ(b->Values(10), "");
    EXPECT_EQ(b->Aligns(59), "0");
    EXPECT_EQ(b->Values(-1), "");
}

// The formula mask must follow every way a cell's attributes change.
TEST(CellAttributes, FormulaMaskFollowsEveryChange) {
    // Rebuilds the mask from the formulas themselves: bit i stands for cell i, and cells from 64
    // on have no bit.
    auto mask = [](const TData& r) {
        uint64_t m = 0;
        for (int i = 0; i < r.CellCount() && i < 64; ++i)
            if (!r.Formulas(i).empty()) m |= uint64_t(1) << i;
        return m;
    };
    // Seventy cells in b put some beyond the 64 the mask can hold.
    auto a = NewRecord(3), b = NewRecord(70);
    CellFormat f;
    f.Formula = "1+1";
    const CellFormat* withFormula = CellFormat::Intern(f);
    // The steps build on each other and must keep their order: the final mask depends on what the
    // copy and both resizes leave behind.
    const std::vector<std::function<void()>> steps = {
        [&] { a->SetFormulas(1, "数量*単価"); },
        [&] { a->SetAligns(1, "1"); },                  // another attribute, formula kept
        [&] { a->SetFormulas(1, ""); },
        [&] { a->SetFormulas(40, "$PI()"); },           // grows the record
        [&] { a->SetValues(50, "x"); },                 // grows with defaults
        [&] { a->SetCell(0, withFormula); },
        [&] { b->SetFormulas(63, "2"); b->SetFormulas(65, "3"); },  // past 64 is not in the mask
        [&] { a->CopyCell(2, *a); a->CopyCell(63, *b); },
        [&] { a->CopyContentFrom(*b); },
        [&] { a->Resize(5, withFormula); },
        [&] { a->Resize(8, withFormula); },
        [&] { a->SetCell(6, CellFormat::Empty()); },
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i]();
        // Both records are checked after each step, so a change to one that disturbs the other's
        // mask is caught too.
        ASSERT_EQ(a->FormulaMask(), mask(*a)) << "step " << i;
        ASSERT_EQ(b->FormulaMask(), mask(*b)) << "step " << i;
    }
    // The shrink to five cells drops b's formulas at 63 and 65. The growth to eight fills cells 5,
    // 6 and 7 with "1+1", and the last step clears 6, leaving bits 5 and 7.
    EXPECT_EQ(a->FormulaMask(), 0b10100000u);  // cells 5 and 7 from the fill
    const TData copy = *a;  // a copy carries the mask of its cells
    EXPECT_EQ(copy.FormulaMask(), a->FormulaMask());
}

// The remembered number must follow every way a value changes.
TEST(CellValues, RememberedNumberFollowsTheValue) {
    auto a = NewRecord(3), b = NewRecord(3);
    b->SetValues(1, "12.5");
    // Runs from one cell before the first to two past the last, so out-of-range reads are covered
    // too. A failed ASSERT leaves only this lambda, not the test, hence the step name in the
    // message.
    auto check = [&](const TData& r, const char* step) {
        for (int i = -1; i < r.CellCount() + 2; ++i) {
            ASSERT_EQ(r.Number(i), ToNumber(r.Values(i))) << step << " cell " << i;
            // The second read may be answered from the remembered number, so it has to agree as
            // well.
            ASSERT_EQ(r.Number(i), ToNumber(r.Values(i))) << step << " cell " << i << " again";
        }
    };
    check(*a, "new");
    a->SetValues(0, "7");
    // Each check also leaves numbers remembered, which is what gives the next change something to
    // invalidate. Removing one in the middle weakens the step after it.
    check(*a, "set");
    a->SetValues(0, "-0.25");
    check(*a, "set again");
    a->SetValues(0, "abc");
    check(*a, "text");
    a->AssignValues(0, "99");
    check(*a, "assign");
    EXPECT_EQ(a->Values(0), "99");
    a->CopyCell(0, *b);
    a->CopyCell(1, *b);
    check(*a, "copy cell");
    a->SetValues(6, "3");  // grows
    check(*a, "grown");
    b->CopyContentFrom(*a);
    check(*b, "copy content");
    // Changes the source after the copy: b must still read 3 from its own cell 6.
    a->SetValues(6, "4");
    check(*a, "after copy");
    check(*b, "copy keeps its own");
    // Shrinking and growing again must not bring back the number remembered for a dropped cell.
    a->Resize(2, CellFormat::NewRecordDefault());
    a->Resize(8, CellFormat::NewRecordDefault());
    check(*a, "resized");
    EXPECT_EQ(b->Number(6), 3);
    // This 12.5 went from b to a by CopyCell and came back with CopyContentFrom.
    EXPECT_EQ(b->Number(1), 12.5);
}

// Only non-empty values are kept, yet a value read stays where it is while
// the record's other values come and go (callers hold references across edits).
TEST(CellValues, KeptWhereTheyAreWhileOthersComeAndGo) {
    auto a = NewRecord(70);
    a->SetValues(3, "石膏ボード張り t=12.5mm");  // longer than a string holds in itself
    a->SetValues(1, "x");
    const std::string& long3 = a->Values(3);
    const std::string& short1 = a->Values(1);
    for (int i = 0; i < 70; ++i)
        if (i != 1 && i != 3) a->SetValues(i, "v" + std::to_string(i));
    for (int i = 10; i < 70; i += 3) a->SetValues(i, std::string());
    a->AssignValues(11, a->Values(3));  // the text lies in this very record
    a->AssignValues(10, a->Values(12));  // an emptied cell taken again
    EXPECT_EQ(&long3, &a->Values(3));
    EXPECT_EQ(&short1, &a->Values(1));
    EXPECT_EQ(long3, "石膏ボード張り t=12.5mm");
    EXPECT_EQ(short1, "x");
    for (int i = 0; i < 70; ++i) {
        std::string want = "v" + std::to_string(i);
        if (i == 1) want = "x";
        else if (i == 3 || i == 11) want = "石膏ボード張り t=12.5mm";
        else if (i == 10) want = "v12";
        else if (i >= 10 && (i - 10) % 3 == 0) want = "";
        EXPECT_EQ(a->Values(i), want) << "cell " << i;
    }
    EXPECT_EQ(a->CellCount(), 70);  // emptying a value keeps its cell
    a->SetValues(200, "far");        // far past the first 64 columns
    EXPECT_EQ(a->CellCount(), 201);
    EXPECT_EQ(a->Values(200), "far");
    EXPECT_EQ(a->Values(199), "");
    EXPECT_EQ(a->Number(66), 0);
    a->SetValues(66, "1.5");
    EXPECT_EQ(a->Number(66), 1.5);

    // Values added in column order, then out of it, then one taken away:
    // every step reads back what was written.
    auto b = NewRecord(10);
    std::vector<std::string> want(10);
    const std::vector<std::pair<int, const char*>> steps = {
        {0, "a"}, {2, "b"}, {5, "c"}, {9, "d"}, {5, "C"}, {1, "e"}, {2, ""}, {2, "f"}, {7, "g"}, {0, ""}};
    for (const auto& [column, text] : steps) {
        b->SetValues(column, text);
        want[column] = text;
        for (int i = 0; i < 10; ++i) ASSERT_EQ(b->Values(i), want[i]) << "after " << column << "=" << text;
    }
    const TData bCopy = *b;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(bCopy.Values(i), want[i]);

    // A copy has values of its own; cutting cells off takes their values.
    TData copy = *a;
    a->SetValues(3, "changed");
    EXPECT_EQ(copy.Values(3), "石膏ボード張り t=12.5mm");
    copy = *a;
    EXPECT_EQ(copy.Values(3), "changed");
    a->Resize(5, CellFormat::NewRecordDefault());
    a->Resize(70, CellFormat::NewRecordDefault());
    EXPECT_EQ(a->Values(3), "changed");
    EXPECT_EQ(a->Values(6), "");
    EXPECT_EQ(a->Values(200), "");
    EXPECT_EQ(copy.Values(6), "v6");
}

// A document's records come from its arena, and a record taken out of the
// document (as undo keeps deleted rows) lives on after the document is gone.
TEST(RecordArena, RecordsOutliveTheirDocument) {
    std::unique_ptr<TData> kept;
    std::vector<std::unique_ptr<TData>> many;
    {
        Document doc;
        for (int k = 1; k <= 20000; ++k) {  // more than one of the arena's blocks
            auto r = NewRecordIn(doc.Arena(), 4);
            ASSERT_TRUE(r);
            r->Seq = k;
            const std::string name = "品名" + std::to_string(k) + " の長い名前";
            const TData::ColumnText values[] = {{0, name}, {2, "12.5"}};
            r->PlaceValues(doc.Arena(), values, 2, 1);
            doc.Append(std::move(r));
        }
        kept = std::move(doc.DataList[7]);
        for (int k = 0; k < 3; ++k) many.push_back(std::move(doc.DataList[19990 + k]));
        Document moved(std::move(doc));  // a document moved keeps its arena
        EXPECT_EQ(moved.DataList[8]->Values(0), "品名9 の長い名前");
        Document assigned;
        assigned.Arena();
        assigned = std::move(moved);
        EXPECT_EQ(assigned.DataList[9]->Number(2), 12.5);
    }
    EXPECT_EQ(kept->Seq, 8);
    EXPECT_EQ(kept->Values(0), "品名8 の長い名前");
    EXPECT_EQ(kept->Number(2), 12.5);
    kept->SetValues(1, "spare");  // the room placed for it
    kept->SetValues(3, "grown");  // and beyond
    kept->SetValues(0, std::string());
    EXPECT_EQ(kept->Values(1), "spare");
    EXPECT_EQ(kept->Values(3), "grown");
    EXPECT_EQ(kept->Values(0), "");
    EXPECT_EQ(many[2]->Values(0), "品名19993 の長い名前");
    kept.reset();
    many.clear();
}

// An unknown name gives 0, which is also the first column's index, so a caller cannot tell the two
// apart. Names must match exactly; a trailing blank is enough to miss.
TEST(ColumnIndex, ExactFirstMatchOrZero) {
    Definitions d = SmallDefinitions();
    d.ClassDef.Columns.push_back(d.ClassDef.Columns[2]);  // a second 数量
    EXPECT_EQ(d.ColumnIndex("規格"), 1);
    EXPECT_EQ(d.ColumnIndex("数量"), 2);
    EXPECT_EQ(d.ColumnIndex("不明"), 0);
    EXPECT_EQ(d.ColumnIndex(""), 0);
    EXPECT_EQ(d.ColumnIndex("品名 "), 0);
}

TEST(LinkRecords, BuildsListsInFileOrder) {
    Document doc;
    TData* top = Add(doc, 1, 0, 0);
    TData* r1 = Add(doc, 2, 1, 0);
    TData* t1 = Add(doc, 3, 1, 1);
    // Comes after a total row in the file, yet must follow r1 directly in the row list: rows and
    // totals are chained separately.
    TData* r2 = Add(doc, 4, 1, 0);
    TData* sub = Add(doc, 5, 2, 0);
    // No record has number 99, so it stays without an owner. It does not count among the TopSheets
    // either.
    TData* orphan = Add(doc, 6, 99, 0);
    TData* odd = Add(doc, 7, 1, 5);  // a kind that is neither row nor total
    LinkRecords(doc);
    EXPECT_EQ(top->Rows, r1);
    EXPECT_EQ(r1->Next, r2);
    EXPECT_EQ(r2->Prev, r1);
    EXPECT_EQ(r2->Next, nullptr);
    EXPECT_EQ(top->TotalRows, t1);
    EXPECT_EQ(t1->Next, nullptr);
    EXPECT_EQ(r1->Rows, sub);
    EXPECT_EQ(sub->Owner, r1);
    EXPECT_EQ(orphan->Owner, nullptr);
    // Knows its owner, but is in neither of the owner's lists, so CountRows and the walks along
    // Next do not see it.
    EXPECT_EQ(odd->Owner, top);
    EXPECT_EQ(odd->Prev, nullptr);
    EXPECT_EQ(CountRows(top), 2);
    EXPECT_EQ(RowAt(top, 1), r2);
    // Positions start at 0, so the row count is the first one past the end and gives null.
    EXPECT_EQ(RowAt(top, CountRows(top)), nullptr);
    EXPECT_EQ(RowAt(nullptr, 0), nullptr);
    EXPECT_EQ(CountRows(nullptr), 0);
    EXPECT_EQ(doc.TopSheets(), std::vector<TData*>{top});
}

// Children are attached to the first record bearing their parent's number, and only the later
// duplicates are renumbered. The highest number in use is 2, so they become 3 and 4 in file order,
// and MaxSeq follows.
TEST(LinkRecords, DuplicateSeqAttachesToTheFirst) {
    Document doc;
    TData* first = Add(doc, 1, 0, 0);
    TData* second = Add(doc, 1, 0, 0);
    TData* child = Add(doc, 2, 1, 0);
    TData* third = Add(doc, 2, 1, 0);
    LinkRecords(doc);
    EXPECT_EQ(child->Owner, first);
    EXPECT_EQ(first->Rows, child);
    EXPECT_EQ(second->Rows, nullptr);
    // The later ones get numbers of their own, above every Seq in use.
    EXPECT_EQ(first->Seq, 1);
    EXPECT_EQ(child->Seq, 2);
    EXPECT_EQ(second->Seq, 3);
    EXPECT_EQ(third->Seq, 4);
    EXPECT_EQ(third->Owner, first);
    EXPECT_EQ(doc.MaxSeq, 4);
}

TEST(ResolveLinks, FirstRecordOfThatSeq) {
    Document doc;
    Add(doc, 1, 0, 0);
    TData* a = Add(doc, 2, 1, 0);
    TData* b = Add(doc, 3, 1, 0);
    b->Link = 2;
    TData* c = Add(doc, 4, 1, 0);
    c->Link = 77;
    LinkRecords(doc);
    // Runs after LinkRecords, when duplicate numbers have been resolved. A Link that matches no
    // record leaves the target null.
    ResolveLinks(doc);
    EXPECT_EQ(b->LinkTarget, a);
    EXPECT_EQ(c->LinkTarget, nullptr);
    EXPECT_EQ(a->LinkTarget, nullptr);
}

// Numbers follow the order of the list, not the old serials: 9 and 4 become 1 and 2. Total rows
// keep theirs.
TEST(RenumberSerials, RowsOnly) {
    Document doc;
    TData* top = Add(doc, 1, 0, 0);
    Add(doc, 2, 1, 0)->Serial = 9;
    Add(doc, 3, 1, 0)->Serial = 4;
    TData* t = Add(doc, 4, 1, 1);
    t->Serial = 7;
    LinkRecords(doc);
    RenumberSerials(top);
    EXPECT_EQ(RowAt(top, 0)->Serial, 1);
    EXPECT_EQ(RowAt(top, 1)->Serial, 2);
    EXPECT_EQ(t->Serial, 7);
}

TEST(TreeCaption, SeparatorsAndTrimming) {
    Definitions d = SmallDefinitions();
    Document doc;
    TData* top = Add(doc, 1, 0, 0);
    // Serial counts from 1 and picks the tree class for the whole tree below; without it the
    // captions would not come from class 0.
    top->Serial = 1;
    TData* row = Add(doc, 2, 1, 0);
    LinkRecords(doc);
    struct Case {
        const char* name;
        const char* standard;
        const char* caption;
    } cases[] = {
        {"  石膏ボード\t", " t=12.5 ", "石膏ボード t=12.5"},
        {"", "t=9.5", " t=9.5"},  // an empty first column still gives its separator
        {"クロス", "", "クロス "},
        {"", "", " "},
    };
    // Each column is trimmed before joining, but the joined text is not: "クロス" with an empty
    // second column keeps the blank at its end.
    for (const Case& c : cases) {
        row->SetValues(0, c.name);
        row->SetValues(1, c.standard);
        EXPECT_EQ(TreeCaption(d, row), c.caption) << c.name << "|" << c.standard;
    }
    EXPECT_EQ(TreeCaption(d, nullptr), "");
    top->Serial = 5;  // a tree class that does not exist
    EXPECT_EQ(TreeCaption(d, row), "");
    // The row finds its class by climbing to its top sheet: Serial 5 gives index 4. The index is
    // not checked against the number of classes, so users of it must do that, as TreeCaption does
    // by returning "".
    EXPECT_EQ(TreeClassIndex(row), 4);
    EXPECT_EQ(TreeClassIndex(nullptr), 0);
}

TEST(SetCellByName, ReportsCaptionOnlyForCaptionColumns) {
    Definitions d = SmallDefinitions();
    Document doc;
    TData* top = Add(doc, 1, 0, 0);
    top->Serial = 1;
    TData* row = Add(doc, 2, 1, 0);
    LinkRecords(doc);
    SetCellByName(d, row, "品名", "天井");  // no node: just the value
    EXPECT_EQ(row->Values(0), "天井");
    RecordingNode node;
    row->TreeNode = &node;
    SetCellByName(d, row, "規格", "ボード");
    // Column 2 is not part of the caption, so the node hears nothing: three calls with a node
    // leave two captions.
    SetCellByName(d, row, "数量", "3");
    SetCellByName(d, row, "不明", "床");  // unknown names address column 0, a caption column
    EXPECT_EQ(row->Values(2), "3");
    EXPECT_EQ(row->Values(0), "床");
    EXPECT_EQ(node.captions, (std::vector<std::string>{"天井 ボード", "床 ボード"}));
}

// The two walks differ in reach: clearing goes into total rows and the rows below them, the search
// does not.
TEST(TreeWalks, ClearTreeNodesAndIsInTree) {
    Document doc;
    TData* top = Add(doc, 1, 0, 0);
    TData* a = Add(doc, 2, 1, 0);
    TData* b = Add(doc, 3, 2, 0);
    TData* total = Add(doc, 4, 1, 1);
    TData* totalChild = Add(doc, 5, 4, 0);
    TData* other = Add(doc, 6, 0, 0);
    LinkRecords(doc);
    RecordingNode n;
    for (TData* r : {top, a, b, total, totalChild, other}) r->TreeNode = &n;
    ClearTreeNodes(top);
    for (TData* r : {top, a, b, total, totalChild}) EXPECT_EQ(r->TreeNode, nullptr);
    EXPECT_EQ(other->TreeNode, &n);
    EXPECT_EQ(IsInTree(b, top), b);
    // The search can start at a sheet's first row as well as at its owner.
    EXPECT_EQ(IsInTree(b, top->Rows), b);
    EXPECT_EQ(IsInTree(totalChild, top), nullptr);  // total rows are not searched
    EXPECT_EQ(IsInTree(other, top), nullptr);
    EXPECT_EQ(IsInTree(nullptr, top), nullptr);
}

TEST(TreeWalks, DeepChainsDoNotRecurse) {
    Document doc;
    const int depth = 200000;
    // Each record is the parent of the next, so the list becomes a single chain 200,000 levels
    // deep. Linking, searching, climbing and clearing must each get through it with loops, as one
    // stack frame per level would risk an overflow.
    for (int s = 1; s <= depth; ++s) Add(doc, s, s - 1, 0);
    LinkRecords(doc);
    TData* top = doc.DataList.front().get();
    TData* deepest = doc.DataList.back().get();
    EXPECT_EQ(IsInTree(deepest, top), deepest);
    EXPECT_EQ(TopSheetOf(deepest), top);
    ClearTreeNodes(top);
}

// What the document window builds its tree from: every top sheet, and every
// record owning rows whose owner got a node, parent first.
TEST(SheetTreeEntries, TheNodesOfTheWindowsTreeInFileOrder) {
    Definitions d = SmallDefinitions();
    TTreeClass second;
    // A single caption column means no separator: an empty caption is "" in this class but " " in
    // the first one.
    second.CaptionCols = {3};
    d.TreeClasses.push_back(second);
    Document doc;
    TData* top = Add(doc, 1, 0, 0);
    top->Serial = 1;
    TData* a = Add(doc, 2, 1, 0);          // owns rows: a node
    a->SetValues(0, " 内装 ");
    a->SetValues(1, "一式");
    Add(doc, 3, 2, 0);                     // a plain row: no node
    Add(doc, 4, 1, 1);                     // a total row of the top sheet
    TData* shared = Add(doc, 5, 0, 0);     // a second top sheet, tree class 2
    shared->Serial = 2;
    TData* b = Add(doc, 6, 5, 0);
    b->SetValues(3, "1000");
    Add(doc, 7, 6, 0);
    // Acts as its own top sheet, so its own Serial decides the tree class of its caption.
    TData* orphan = Add(doc, 8, 99, 0);    // its owner is missing: a top node
    orphan->Serial = 1;
    Add(doc, 9, 8, 0);
    Add(doc, 10, 0, 1);                    // a total row without an owner: none
    LinkRecords(doc);

    const std::vector<SheetTreeEntry> e = SheetTreeEntries(d, doc);
    ASSERT_EQ(e.size(), 5u);
    const struct {
        TData* record;
        TData* parent;
        const char* caption;
    } want[] = {{top, nullptr, " "}, {a, top, "内装 一式"}, {shared, nullptr, ""}, {b, shared, "1000"},
                {orphan, nullptr, " "}};
    for (size_t i = 0; i < e.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(e[i].Record, want[i].record);
        EXPECT_EQ(e[i].Parent, want[i].parent);
        EXPECT_EQ(e[i].Caption, want[i].caption);
        // Entries carry ready-made captions; this ties them to what TreeCaption gives for the same
        // record, so the two cannot drift apart.
        EXPECT_EQ(e[i].Caption, TreeCaption(d, e[i].Record));
    }
}

// A document 100,000 breakdowns deep: every level a node under the one above,
// each caption of the summary's tree class (reading it used to climb to the
// top for every record).
TEST(SheetTreeEntries, DeepDocument) {
    Definitions d = SmallDefinitions();
    TTreeClass second;
    second.CaptionCols = {3};
    d.TreeClasses.push_back(second);
    Document doc;
    const int depth = 100000;
    for (int s = 1; s <= depth + 1; ++s) {
        TData* r = Add(doc, s, s - 1, 0);
        // Column 0 gets a different text from column 3, so a caption taken from the wrong tree
        // class would show at once.
        r->SetValues(0, "品" + std::to_string(s));
        r->SetValues(3, std::to_string(s));
    }
    // Only the top record selects the second class; all the levels below have to inherit it.
    doc.DataList.front()->Serial = 2;
    LinkRecords(doc);
    const std::vector<SheetTreeEntry> e = SheetTreeEntries(d, doc);
    ASSERT_EQ(e.size(), static_cast<size_t>(depth));  // the deepest row owns nothing
    // Starts at 1 because the first entry has no parent. Entry i holds the record numbered i + 1,
    // which is also the text in its column 3.
    for (size_t i = 1; i < e.size(); ++i) {
        ASSERT_EQ(e[i].Parent, e[i - 1].Record);
        ASSERT_EQ(e[i].Caption, std::to_string(i + 1));
    }
}
