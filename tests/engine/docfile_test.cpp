/*
 * Checks how documents are written to and read from tab-separated text, in memory and through real
 * files. Most tests build a Document with Add or parse it from literal text, call LinkRecords, and
 * compare the bytes of DocumentBytes or the records read back. Linking has to come before writing
 * or RecordsInFileOrder, because both follow the tree from the top sheets. The column catalogue
 * passed to each read decides which cell index a named field lands in, and the header passed to
 * each write decides which columns appear. Tests that touch the disk work in a TempDir of their
 * own.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/docfile.h"
#include "engine/encoding.h"

using namespace tavix;

namespace {

// Only the field names are filled in. A name's place in the list is its column index, so
// Catalogue({"品名", "金額"}) makes Values(1) the 金額 cell throughout a test.
TClassDef Catalogue(std::initializer_list<const char*> names) {
    TClassDef def;
    for (const char* n : names) {
        TClass c;
        c.FieldName = n;
        def.Columns.push_back(c);
    }
    return def;
}

// A private folder per test, removed with everything in it when the object goes out of scope, also
// when a failed ASSERT leaves the test early.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the generated name over the six X characters, so the template has to be a
        // writable array and not a pointer to a literal.
        char tmpl[] = "/tmp/tavix-docfile-XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    // Entries of a folder without write permission cannot be deleted by an ordinary user, so the
    // permission is given back before the removal. The quotes hold because the template puts no
    // quote character into the path.
    ~TempDir() { std::system(("chmod -R u+w '" + path_ + "' && rm -rf '" + path_ + "'").c_str()); }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A file that cannot be opened reads as an empty string, so a comparison with non-empty content
// also fails when the file is gone.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces what the file held. The stream is closed on return, so the bytes are there for the next
// read.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Lets expected bytes be written as readable literals. The check is an EXPECT because ASSERT
// cannot be used in a function that returns a value; text without a CP932 form marks the test
// failed and the test goes on.
std::string Cp932(const std::string& utf8) {
    std::string out;
    EXPECT_TRUE(Utf8ToCp932(utf8, out)) << utf8;
    return out;
}

// The owner is recorded only by number, with ParentSeq 0 for a top sheet; the caller runs
// LinkRecords once all records are added. The document takes ownership, and the returned pointer
// is used after further calls, so records must stay at their address while the list grows.
TData* Add(Document& doc, int seq, TData* owner, int kind, int columns) {
    auto r = NewRecord(columns);
    r->Seq = seq;
    r->Kind = kind;
    r->ParentSeq = owner ? owner->Seq : 0;
    TData* p = doc.Append(std::move(r));
    return p;
}

// A document exercising every persisted field and cell attribute.
Document RichDocument(const TClassDef& def) {
    // Cells 0 to 2 are set below, so the catalogue needs at least three columns.
    const int n = def.ColumnCount();
    Document doc;
    TData* top = Add(doc, 1, nullptr, 0, n);
    top->Serial = 1;
    top->SetValues(0, "内装工事");
    TData* row = Add(doc, 2, top, 0, n);
    row->Serial = 1;
    row->Add = 1;
    row->Leveled = 1;
    row->Base = 7;
    row->SetValues(0, "石膏ボード");
    row->SetValues(1, "12.5");
    row->SetFormulas(2, "$ROUND(数量*単価, 0)");
    row->SetAligns(2, "1");
    row->SetEditMasks(1, "999.99");
    row->SetFormats(1, "#,##0.00");
    row->SetLocks(2, "1");
    // A negative count, to show that the sign survives the file.
    row->SetDecimals(2, -3);
    row->SetRounds(2, "3");
    row->SetFontColors(2, 255);
    // The high bit makes this negative as a signed number: 0x8000000F is stored as -2147483633,
    // and that is the form the file carries.
    row->SetBackColors(2, static_cast<int32_t>(0x8000000F));
    TData* linked = Add(doc, 3, top, 0, n);
    linked->Serial = 2;
    linked->Link = 2;
    linked->Leveled = 2;
    TData* sub = Add(doc, 4, row, 0, n);
    sub->Serial = 1;
    sub->SetValues(2, "-0.5");
    TData* total = Add(doc, 5, top, 1, n);
    total->Serial = 1;
    total->SetFormulas(2, "$SUM(金額)");
    TData* shared = Add(doc, 6, nullptr, 0, n);
    shared->Serial = 2;
    // Links are made last, when every record an owner number may refer to is in the list.
    LinkRecords(doc);
    ResolveLinks(doc);
    return doc;
}

// The order of the arguments matters: a is the document as built, b the one read from its file.
// Both must be linked already, since records are paired by their place in file order. The ASSERTs
// on the sizes keep the loop from indexing past the shorter list, but they leave only this
// function, not the calling test.
void ExpectSameRecords(const Document& a, const Document& b, int columns) {
    ASSERT_EQ(a.DataList.size(), b.DataList.size());
    std::vector<const TData*> ra = RecordsInFileOrder(a), rb = RecordsInFileOrder(b);
    ASSERT_EQ(ra.size(), rb.size());
    for (size_t k = 0; k < ra.size(); ++k) {
        const TData& x = *ra[k];
        const TData& y = *rb[k];
        EXPECT_EQ(x.Kind, y.Kind);
        EXPECT_EQ(x.Seq, y.Seq);
        // The left side follows the resolved owner and the right side takes the number that was
        // read, so a record saved under the wrong parent shows up here.
        EXPECT_EQ(x.Owner ? x.Owner->Seq : 0, y.ParentSeq);
        EXPECT_EQ(x.Serial, y.Serial);
        EXPECT_EQ(x.Link, y.Link);
        EXPECT_EQ(x.Base, y.Base);
        EXPECT_EQ(x.Add, y.Add);
        EXPECT_EQ(x.Leveled, y.Leveled);
        for (int i = 0; i < columns; ++i) {
            EXPECT_EQ(x.Values(i), y.Values(i)) << "seq " << x.Seq << " col " << i;
            EXPECT_EQ(x.Formulas(i), y.Formulas(i));
            EXPECT_EQ(x.Aligns(i), y.Aligns(i));
            EXPECT_EQ(x.EditMasks(i), y.EditMasks(i));
            EXPECT_EQ(x.Formats(i), y.Formats(i));
            EXPECT_EQ(x.Locks(i), y.Locks(i));
            EXPECT_EQ(x.Decimals(i), y.Decimals(i));
            // A rounding mode never set is empty in a built document and comes back as "1", so the
            // two sides may differ in that one way.
            EXPECT_EQ(x.Rounds(i).empty() ? "1" : x.Rounds(i), y.Rounds(i));
            EXPECT_EQ(x.FontColors(i), y.FontColors(i));
            EXPECT_EQ(x.BackColors(i), y.BackColors(i));
        }
    }
}

}  // namespace

// Twelve fixed names come first, then all the column names, then all the _FORMAT names in the same
// order. Two columns therefore give 12 + 2 * 2 = 16 names.
TEST(DefaultHeader, FixedNamesColumnsThenFormats) {
    TRecordData h = BuildDefaultHeader(Catalogue({"品名", "金額"}));
    std::vector<std::string> expected = {"HEADER", "DATA", "SEQ",   "PARENTSEQ", "SERIAL", "LINK",
                                         "BASE",   "ADD",  "LEVELED", "GROUP",  "PAGE",   "LEVEL",
                                         "品名",   "金額", "品名_FORMAT", "金額_FORMAT"};
    EXPECT_EQ(h.Names, expected);
    EXPECT_EQ(h.Count(), 12 + 2 * 2);
    // The way back keeps only names that are neither fixed nor a _FORMAT, which leaves two of the
    // sixteen.
    EXPECT_EQ(CatalogueFromHeader(h).ColumnCount(), 2);
    EXPECT_EQ(CatalogueFromHeader(h).Columns[1].FieldName, "金額");
}

// A format is nine fields, each ended by a semicolon. Counting from zero, the sample gives the
// formula at 0, alignment "1" at 1, the number format at 3, the lock at 4, decimals 2 at 5,
// rounding "1" at 6 and the two colours at 7 and 8.
TEST(CellFormatString, ReadsFieldsWithDefaults) {
    CellFormat f = ParseCellFormat("$SUM(金額);1;;#,##0;0;2;1;0;16777215;");
    EXPECT_EQ(f.Formula, "$SUM(金額)");
    EXPECT_EQ(f.Align, "1");
    EXPECT_EQ(f.Format, "#,##0");
    EXPECT_EQ(f.Lock, "0");
    EXPECT_EQ(f.Decimals, 2);
    EXPECT_EQ(f.Round, "1");
    EXPECT_EQ(f.FontColor, 0);
    EXPECT_EQ(f.BackColor, 16777215);

    // Empty fields, no text at all and too few separators must all end in the same defaults. Note
    // that the rounding mode and the background do not default to zero or empty, but to "1" and
    // 16777215.
    for (const char* empty : {";;;;;;;;;", "", ";;;"}) {
        CellFormat d = ParseCellFormat(empty);
        EXPECT_EQ(d.Formula, "") << empty;
        EXPECT_EQ(d.Align, "0") << empty;
        EXPECT_EQ(d.Lock, "0") << empty;
        EXPECT_EQ(d.Decimals, 0) << empty;
        EXPECT_EQ(d.Round, "1") << empty;
        EXPECT_EQ(d.BackColor, 16777215) << empty;
    }
    // System colours come signed; unsigned forms are accepted too.
    EXPECT_EQ(ParseCellFormat(";;;;;;;-2147483633;4294967295;").FontColor, static_cast<int32_t>(0x8000000F));
    // 4294967295 is 2^32 - 1, which as a signed 32-bit value is -1.
    EXPECT_EQ(ParseCellFormat(";;;;;;;-2147483633;4294967295;").BackColor, -1);
    EXPECT_EQ(ParseCellFormat(";;;;;x;;;;").Decimals, 0);
    // Too large a count stops at 127 and does not wrap; cut down to a signed byte, 500 would have
    // become -12.
    EXPECT_EQ(ParseCellFormat(";;;;;500;;;;").Decimals, 127);
    // Writing the parsed fields gives the original text again, including the empty third field and
    // the closing semicolon.
    EXPECT_EQ(CellFormatString(f), "$SUM(金額);1;;#,##0;0;2;1;0;16777215;");
}

TEST(DocumentFile, RoundTripKeepsEveryPersistedField) {
    TempDir dir;
    TClassDef def = Catalogue({"品名", "数量", "金額"});
    Document doc = RichDocument(def);
    std::string path = dir.File("見積.rsf");
    WriteResult w = WriteDocument(doc, BuildDefaultHeader(def), def, path);
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_FALSE(w.utf8);

    Document back;
    // The highest Seq in the file is 6, so a reader that simply stored what it found would replace
    // the 100.
    back.MaxSeq = 100;  // never lowered by reading
    TRecordData header;
    ReadResult r = ReadDocument(path, back, header, def);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.firstBadLine, 0);
    EXPECT_EQ(back.MaxSeq, 100);
    EXPECT_EQ(header.Names, BuildDefaultHeader(def).Names);
    // Reading leaves the records unlinked, and the comparison walks the tree.
    LinkRecords(back);
    ExpectSameRecords(doc, back, def.ColumnCount());

    // Once read, a document writes back byte for byte. (The first save is not
    // such a file: an empty rounding mode reads as "1".)
    std::string again = dir.File("again.rsf");
    // This save starts from records whose empty rounding modes have already become "1", so from
    // here on the bytes can be expected to settle.
    ASSERT_TRUE(WriteDocument(back, header, def, again).ok);
    Document third;
    TRecordData h3;
    ASSERT_TRUE(ReadDocument(again, third, h3, def).ok);
    LinkRecords(third);
    EXPECT_EQ(DocumentBytes(third, h3, def), ReadBytes(again));
}

TEST(DocumentFile, WritesCp932WithCrLfExactly) {
    TClassDef def = Catalogue({"品名"});
    Document doc;
    TData* top = Add(doc, 1, nullptr, 0, 1);
    top->Serial = 1;
    top->SetValues(0, "総括");
    TData* row = Add(doc, 2, top, 0, 1);
    row->Serial = 1;
    row->Add = 1;
    row->SetValues(0, "ｶﾞﾗｽ①");
    LinkRecords(doc);
    // The format text here is that of a record made in memory and never formatted: the rounding
    // mode is empty and both colours are 0. A record read from a file without formats has "1" and
    // 16777215 in those places instead. GROUP, PAGE and LEVEL are written as empty fields.
    std::string expected = Cp932(
        "HEADER\tDATA\tSEQ\tPARENTSEQ\tSERIAL\tLINK\tBASE\tADD\tLEVELED\tGROUP\tPAGE\tLEVEL\t品名\t品名_FORMAT\r\n"
        "1\t0\t1\t0\t1\t0\t0\t0\t0\t\t\t\t総括\t;0;;;0;0;;0;0;\r\n"
        "1\t0\t2\t1\t1\t0\t0\t1\t0\t\t\t\tｶﾞﾗｽ①\t;0;;;0;0;;0;0;\r\n");
    // Starts as true so that the check below proves the call has set it.
    bool utf8 = true;
    EXPECT_EQ(DocumentBytes(doc, BuildDefaultHeader(def), def, &utf8), expected);
    EXPECT_FALSE(utf8);
}

TEST(DocumentFile, MinimalHeaderYieldsOneRecordWithDefaults) {
    TClassDef def = Catalogue({"品名", "金額"});
    Document doc;
    TRecordData header;
    // The header names none of the catalogue's columns and no parent, so all of those have to come
    // from defaults. The header handed back holds the three names of the file, not the full set.
    ReadResult r = ReadDocumentText("HEADER\tDATA\tSEQ\r\n1\t0\t5\r\n", doc, header, def);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(doc.DataList.size(), 1u);
    const TData& rec = *doc.DataList[0];
    EXPECT_EQ(rec.Seq, 5);
    EXPECT_EQ(rec.ParentSeq, 0);
    EXPECT_EQ(doc.MaxSeq, 5);
    EXPECT_EQ(header.Count(), 3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rec.Values(i), "");
        EXPECT_EQ(rec.Aligns(i), "0");
        EXPECT_EQ(rec.Rounds(i), "1");
        EXPECT_EQ(rec.BackColors(i), 16777215);
    }

    // An empty file has an empty first line: the names read are none.
    Document empty;
    // The header still holds three names from the read above, so a count of 0 shows that reading
    // replaces it and does not add to it.
    ReadResult e = ReadDocumentText("", empty, header, def);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(header.Count(), 0);
    EXPECT_TRUE(empty.DataList.empty());
}

TEST(DocumentFile, ReadingEdgeCases) {
    TClassDef def = Catalogue({"品名", "金額"});
    const std::string head = "HEADER\tDATA\tSEQ\tPARENTSEQ\tADD\t品名\t金額\r\n";
    // One line of input and the record it should give. When records is 0, the fields after it are
    // placeholders that are not compared.
    struct Case {
        const char* name;
        std::string lines;
        size_t records;
        int seq, parent, add;
        const char* name0;
        const char* amount;
    } cases[] = {
        {"add set", "1\t0\t2\t0\t1\tA\t5\r\n", 1, 2, 0, 1, "A", "5"},
        {"add zero", "1\t0\t2\t0\t0\tA\t5\r\n", 1, 2, 0, 0, "A", "5"},
        {"add empty", "1\t0\t2\t0\t\tA\t5\r\n", 1, 2, 0, 0, "A", "5"},
        {"seq zero dropped", "1\t0\t0\t0\t1\tA\t5\r\n", 0, 0, 0, 0, "", ""},
        {"seq not numeric dropped", "1\t0\tx\t0\t1\tA\t5\r\n", 0, 0, 0, 0, "", ""},
        {"short line", "1\t0\t3\r\n", 1, 3, 0, 0, "", ""},
        {"extra fields ignored", "1\t0\t4\t0\t1\tA\t5\t6\t7\r\n", 1, 4, 0, 1, "A", "5"},
        {"trailing tab gives no field", "1\t0\t4\t0\t1\tA\t\r\n", 1, 4, 0, 1, "A", ""},
        {"empty field between tabs kept", "1\t0\t4\t0\t1\t\t9\r\n", 1, 4, 0, 1, "", "9"},
        {"fractional integer truncates", "1\t0\t4.7\t1.2\t1\tA\t5\r\n", 1, 4, 1, 1, "A", "5"},
        {"lf only and no final line end", "1\t0\t8\t0\t1\tA\t5", 1, 8, 0, 1, "A", "5"},
    };
    // The records are examined as read, without linking. The fractional case relies on this: 4.7
    // and 1.2 become Seq 4 and parent 1, and the record counts although no record 1 exists.
    for (const Case& c : cases) {
        Document doc;
        TRecordData header;
        ReadResult r = ReadDocumentText(Cp932(head + c.lines), doc, header, def);
        ASSERT_TRUE(r.ok) << c.name;
        ASSERT_EQ(doc.DataList.size(), c.records) << c.name;
        // A dropped line leaves the list empty, so there is no first record to look at.
        if (!c.records) continue;
        const TData& rec = *doc.DataList[0];
        EXPECT_EQ(rec.Seq, c.seq) << c.name;
        EXPECT_EQ(rec.ParentSeq, c.parent) << c.name;
        EXPECT_EQ(rec.Add, c.add) << c.name;
        EXPECT_EQ(rec.Values(0), c.name0) << c.name;
        EXPECT_EQ(rec.Values(1), c.amount) << c.name;
    }
}

// Rows of the same formats share one row of attributes, and what a record
// changes is its own; records keep only the values the file gives them.
TEST(DocumentFile, RowsOfTheSameFormatsShareThem) {
    TClassDef def = Catalogue({"品名", "数量", "金額"});
    const std::string text = Cp932(
        "HEADER\tDATA\tSEQ\tPARENTSEQ\t品名\t数量\t金額\t品名_FORMAT\t数量_FORMAT\t金額_FORMAT\r\n"
        "1\t0\t1\t0\t総括\t\t\t;;;;;;;;;\t;;;;;;;;;\t;;;;;;;;;\r\n"
        "1\t0\t2\t1\t壁\t3\t\t;0;;;0;0;1;0;16777215;\t;1;;#,##0.;0;2;1;0;16777215;\t数量*2;1;;#,##0;1;0;1;0;15794175;\r\n"
        "1\t0\t3\t1\t床\t4\t\t;0;;;0;0;1;0;16777215;\t;1;;#,##0.;0;2;1;0;16777215;\t数量*2;1;;#,##0;1;0;1;0;15794175;\r\n"
        "1\t0\t4\t1\t小計\t\t\t;0;;;0;0;1;0;16777215;\t;1;;#,##0.;0;2;1;0;16777215;\t$RANGE(金額);1;;#,##0;1;0;1;255;15794175;\r\n"
        "1\t0\t5\t1\t天井\t5\t10\t;0;;;0;0;1;0;16777215;\t;1;;#,##0.;0;2;1;0;16777215;\t数量*2;1;;#,##0;1;0;1;0;15794175;\r\n");
    Document doc;
    TRecordData header;
    ASSERT_TRUE(ReadDocumentText(text, doc, header, def).ok);
    ASSERT_EQ(doc.DataList.size(), 5u);
    LinkRecords(doc);
    TData& wall = *doc.DataList[1];
    TData& floor = *doc.DataList[2];
    TData& subtotal = *doc.DataList[3];
    TData& ceiling = *doc.DataList[4];
    // Addresses are compared, not contents: equal formats must be the same object in memory, not
    // merely equal copies.
    EXPECT_EQ(&wall.CellRow(), &floor.CellRow());
    EXPECT_EQ(&wall.CellRow(), &ceiling.CellRow());  // again after a different row
    EXPECT_NE(&wall.CellRow(), &subtotal.CellRow());
    // The subtotal row differs only in its last column, so it has a row of its own but still
    // points to the same cell for column 1.
    EXPECT_EQ(&wall.Cell(1), &subtotal.Cell(1));
    EXPECT_EQ(subtotal.Formulas(2), "$RANGE(金額)");
    EXPECT_EQ(subtotal.FontColors(2), 255);
    // One bit per column, the lowest for column 0. Only 金額, column 2, has a formula in this row,
    // hence 0b100.
    EXPECT_EQ(wall.FormulaMask(), 0b100u);
    EXPECT_EQ(ceiling.Values(2), "10");
    EXPECT_EQ(floor.Values(2), "");
    floor.AssignValues(2, "8");  // a result into the room kept for it
    // Changing a shared attribute must first give this record a row of its own. Without that, the
    // alignment of the wall and ceiling rows would change too, which the next checks rule out.
    floor.SetAligns(0, "2");
    EXPECT_EQ(floor.Values(2), "8");
    EXPECT_EQ(floor.Aligns(0), "2");
    EXPECT_EQ(wall.Aligns(0), "0");
    EXPECT_EQ(&wall.CellRow(), &ceiling.CellRow());
    // Written with the header that was read, so the output has the same ten columns and not the
    // full set. Against the input, only the floor line carries new content (value 8, alignment 2),
    // while the top sheet's empty formats are spelled out with their defaults.
    EXPECT_EQ(DocumentBytes(doc, header, def, nullptr),
              Cp932("HEADER\tDATA\tSEQ\tPARENTSEQ\t品名\t数量\t金額\t品名_FORMAT\t数量_FORMAT\t金額_FORMAT\r\n"
                    "1\t0\t1\t0\t総括\t\t\t;0;;;0;0;1;0;16777215;\t;0;;;0;0;1;0;16777215;\t;0;;;0;0;1;0;16777215;\r\n"
                    "1\t0\t2\t1\t壁\t3\t\t;0;;;0;0;1;0;16777215;\t;1;;#,##0.;0;2;1;0;16777215;\t数量*2;1;;#,##0;1;0;1;0;15794175;\r\n"
                    "1\t0\t3\t1\t床\t4\t8\t;2;;;0;0;1;0;16777215;\t;1;;#,##0.;0;2;1;0;16777215;\t数量*2;1;;#,##0;1;0;1;0;15794175;\r\n"
                    "1\t0\t4\t1\t小計\t\t\t;0;;;0;0;1;0;16777215;\t;1;;#,##0.;0;2;1;0;16777215;\t$RANGE(金額);1;;#,##0;1;0;1;255;15794175;\r\n"
                    "1\t0\t5\t1\t天井\t5\t10\t;0;;;0;0;1;0;16777215;\t;1;;#,##0.;0;2;1;0;16777215;\t数量*2;1;;#,##0;1;0;1;0;15794175;\r\n"));
}

TEST(DocumentFile, ReorderedCatalogueAndChangedColumns) {
    // The old file knows 品名 and 旧列, not 単価; fields map by name.
    std::string old = Cp932(
        "HEADER\tDATA\tSEQ\tPARENTSEQ\tSERIAL\t旧列\t品名\t旧列_FORMAT\r\n"
        "1\t0\t1\t0\t1\t捨てる\t総括\t;;;;;;;;;\r\n");
    // In the file 品名 is the second of the data columns after 旧列; here it has index 1 behind 単価,
    // which the file lacks. A reader going by position would put the discarded text into the
    // price.
    TClassDef def = Catalogue({"単価", "品名"});
    Document doc;
    TRecordData header;
    ASSERT_TRUE(ReadDocumentText(old, doc, header, def).ok);
    LinkRecords(doc);
    ASSERT_EQ(doc.DataList.size(), 1u);
    EXPECT_EQ(doc.DataList[0]->Values(1), "総括");
    doc.DataList[0]->SetValues(0, "1500");
    bool utf8 = false;
    // The new header decides the columns, so the old one vanishes from the file along with its
    // contents. The bytes are turned back into UTF-8 because the literals searched for are UTF-8.
    std::string saved = Cp932ToUtf8(DocumentBytes(doc, BuildDefaultHeader(def), def, &utf8));
    EXPECT_NE(saved.find("\t単価\t品名\t単価_FORMAT\t品名_FORMAT\r\n"), std::string::npos);
    EXPECT_NE(saved.find("\t1500\t総括\t"), std::string::npos);
    EXPECT_EQ(saved.find("旧列"), std::string::npos);
    EXPECT_EQ(saved.find("捨てる"), std::string::npos);
}

TEST(DocumentFile, UnreachableRecordsAreNotWritten) {
    TClassDef def = Catalogue({"品名"});
    Document doc;
    TRecordData header;
    ASSERT_TRUE(ReadDocumentText("HEADER\tDATA\tSEQ\tPARENTSEQ\r\n"
                                 "1\t0\t1\t0\r\n1\t0\t2\t1\r\n1\t0\t3\t42\r\n1\t1\t4\t1\r\n1\t0\t5\t4\r\n",
                                 doc, header, def)
                    .ok);
    LinkRecords(doc);
    std::vector<int> order;
    // Record 3 names parent 42, which no line has, so the walk from the top sheet does not reach
    // it. Record 5 is reached through 4, whose second field makes it Kind 1.
    for (const TData* r : RecordsInFileOrder(doc)) order.push_back(r->Seq);
    // Pre-order: top, its rows, then its total rows with their own sheets.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 4, 5}));
}

// Bytes that do not decode are kept as they were (through lone surrogates)
// and the first line holding one is reported; the file is written back byte
// for byte, in CP932 and in UTF-8 alike. Private-use characters are text like
// any other, also those of U+F780-U+F7FF.
TEST(DocumentFile, UndecodableBytesAreKeptAndReported) {
    TClassDef def = Catalogue({"品名", "規格"});
    const std::string head = "HEADER\tDATA\tSEQ\tPARENTSEQ\tSERIAL\tLINK\tBASE\tADD\tLEVELED\tGROUP\tPAGE\tLEVEL\t品名\t規格"
                             "\t品名_FORMAT\t規格_FORMAT\r\n";
    // The formats are spelled out with the values the reader would fill in, so that a write can
    // match the input byte for byte; shortened formats would come back longer.
    auto line = [](int seq, int parent, const std::string& a, const std::string& b) {
        return "1\t0\t" + std::to_string(seq) + "\t" + std::to_string(parent) + "\t1\t0\t0\t0\t0\t\t\t\t" + a + "\t" + b +
               "\t;0;;;0;0;1;0;16777215;\t;0;;;0;0;1;0;16777215;\r\n";
    };
    const struct {
        const char* what;
        std::string bytes;
        int badLine;
        bool utf8;
    } cases[] = {
        {"cp932",
         Cp932(head) + line(1, 0, Cp932("良い"), "\x81\x20X") + line(2, 1, "\xFF", Cp932("規格") + "\x80") +
             line(3, 1, "\x82", "\xA0\xFD\xFE"),
         2, false},
        {"cp932, one stray byte", Cp932(head) + line(1, 0, Cp932("石膏ボード"), "t=12.5\x81"), 2, false},
        {"utf-8", std::string(Utf8Bom) + head + line(1, 0, "𠮷野家", "\xC3(") + line(2, 1, "\xE3\x81", "\xFF"), 2, true},
        // Text CP932 could hold, but the kept bytes would read as a CP932 character there: stays UTF-8.
        {"utf-8, a cut sequence", std::string(Utf8Bom) + head + line(1, 0, "石膏", "SE\xE3\x81"), 2, true},
        {"utf-8, private use", std::string(Utf8Bom) + head + line(1, 0, "A\uF7E3\uF781\uF780B", "\uF7FF\uE000"), 0, true},
        // The bytes of an escape, found in a file, are three undecodable bytes.
        {"utf-8, surrogate bytes", std::string(Utf8Bom) + head + line(1, 0, "\xED\xB2\x80", "\xED\xA0\x80" "a"), 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        TRecordData header;
        ReadResult r = ReadDocumentText(c.bytes, doc, header, def);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.firstBadLine, c.badLine);
        for (const auto& rec : doc.DataList) {
            // U+FFFD in a value would mean that a byte was replaced and could not be written back.
            for (int i = 0; i < 2; ++i) EXPECT_EQ(rec->Values(i).find("\xEF\xBF\xBD"), std::string::npos);
        }
        LinkRecords(doc);
        bool utf8 = false;
        EXPECT_EQ(DocumentBytes(doc, BuildDefaultHeader(def), def, &utf8), c.bytes);
        EXPECT_EQ(utf8, c.utf8);
    }
    // The kept bytes are escapes of their own, apart from the text around them.
    Document doc;
    TRecordData header;
    ReadDocumentText(cases[0].bytes, doc, header, def);
    // A kept byte b becomes U+DC00 + b, so 0x81 is U+DC81, in UTF-8 ED B2 81. The blank after it
    // is no valid second byte and stays an ordinary character, followed by the X.
    EXPECT_EQ(doc.DataList[0]->Values(1), "\xED\xB2\x81 X");
    EXPECT_EQ(doc.DataList[1]->Values(1), "規格\xED\xB2\x80");
    Document surrogates;
    ReadDocumentText(cases[5].bytes, surrogates, header, def);
    // The three bytes ED B2 80 in the file must not be taken for an existing escape of 0x80. Each
    // is escaped by itself, as U+DCED, U+DCB2 and U+DC80, and so all three return on saving.
    EXPECT_EQ(surrogates.DataList[0]->Values(0), "\xED\xB3\xAD\xED\xB2\xB2\xED\xB2\x80");

    // Typed or pasted, such a character is written as itself, never as a byte.
    Document typed;
    TData* top = Add(typed, 1, nullptr, 0, 2);
    // The low bytes of these three characters are E3, 81 and 80. If they were mistaken for kept
    // bytes, the file would receive those bytes, which together form a different, valid character;
    // the last check looks for exactly that.
    top->SetValues(0, "A\uF7E3\uF781\uF780B");
    LinkRecords(typed);
    bool utf8 = false;
    const std::string bytes = DocumentBytes(typed, BuildDefaultHeader(def), def, &utf8);
    EXPECT_TRUE(utf8);
    EXPECT_NE(bytes.find("A\uF7E3\uF781\uF780B\t"), std::string::npos);
    EXPECT_EQ(bytes.find("A\xE3\x81\x80" "B"), std::string::npos);
}

TEST(DocumentFile, BreakingCharactersAreWrittenAsBlanks) {
    TClassDef def = Catalogue({"品名", "金額"});
    Document doc;
    TData* top = Add(doc, 1, nullptr, 0, 2);
    // Carriage return and line feed each become one blank, so the line break turns into two, and
    // the tab into one.
    top->SetValues(0, "一行目\r\n二行目\tタブ");
    top->SetFormulas(1, "$ROUND(1;2)");
    // A semicolon separates the fields of a format. Left in, "99;9" would be read as the mask 99
    // and the number format 9, and every later field would move one place along.
    top->SetEditMasks(1, "99;9");
    top->SetFormats(1, "#,##0;-#,##0");
    LinkRecords(doc);
    Document back;
    TRecordData header;
    ASSERT_TRUE(ReadDocumentText(DocumentBytes(doc, BuildDefaultHeader(def), def), back, header, def).ok);
    ASSERT_EQ(back.DataList.size(), 1u);
    const TData& r = *back.DataList[0];
    EXPECT_EQ(r.Values(0), "一行目  二行目 タブ");
    EXPECT_EQ(r.Formulas(1), "$ROUND(1 2)");
    EXPECT_EQ(r.EditMasks(1), "99 9");
    EXPECT_EQ(r.Formats(1), "#,##0 -#,##0");
    EXPECT_EQ(r.Aligns(1), "0");  // the fields after them kept their places
    EXPECT_EQ(r.Rounds(1), "1");  // an empty mode reads as the default
}

TEST(DocumentFile, CharactersOutsideCp932SwitchTheWholeFileToUtf8) {
    TempDir dir;
    TClassDef def = Catalogue({"品名"});
    Document doc;
    TData* top = Add(doc, 1, nullptr, 0, 1);
    top->SetValues(0, "𠮷野家 🍣");  // neither has a CP932 form
    TData* row = Add(doc, 2, top, 0, 1);
    row->SetValues(0, "普通の文字");
    LinkRecords(doc);
    std::string path = dir.File("u.rsf");
    WriteResult w = WriteDocument(doc, BuildDefaultHeader(def), def, path);
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_TRUE(w.utf8);
    std::string bytes = ReadBytes(path);
    // The mark is what tells a reader at once that the file is UTF-8.
    EXPECT_EQ(bytes.substr(0, 3), std::string(Utf8Bom));
    Document back;
    TRecordData header;
    ReadResult r = ReadDocument(path, back, header, def);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.utf8);
    EXPECT_EQ(r.firstBadLine, 0);
    ASSERT_EQ(back.DataList.size(), 2u);
    EXPECT_EQ(back.DataList[0]->Values(0), "𠮷野家 🍣");
    // This text would fit CP932, but the encoding is chosen for the file as a whole, so it has to
    // survive in UTF-8 beside the other record.
    EXPECT_EQ(back.DataList[1]->Values(0), "普通の文字");
    // The mark must not stick to the first column name, or that column would no longer be found.
    EXPECT_EQ(header.Names[0], "HEADER");
}

TEST(DocumentFile, FailedSaveLeavesThePreviousFile) {
    TempDir dir;
    TClassDef def = Catalogue({"品名"});
    Document doc;
    Add(doc, 1, nullptr, 0, 1)->SetValues(0, "新しい内容");
    LinkRecords(doc);

    // A target that is a folder: refused, the folder untouched.
    std::string target = dir.File("見積.rsf");
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    // The file inside shows whether a failed save has emptied or replaced the folder.
    WriteBytes(target + "/keep", "old");
    WriteResult w = WriteDocument(doc, BuildDefaultHeader(def), def, target);
    EXPECT_FALSE(w.ok);
    EXPECT_NE(w.error.find(target), std::string::npos);
    EXPECT_NE(w.error.find("通常のファイルではありません"), std::string::npos) << w.error;
    EXPECT_EQ(ReadBytes(target + "/keep"), "old");

    // A folder that does not exist: nothing can be created, the cause is named.
    WriteResult w2 = WriteDocument(doc, BuildDefaultHeader(def), def, dir.File("no/such/x.rsf"));
    EXPECT_FALSE(w2.ok);
    EXPECT_NE(w2.error.find("ファイルまたはフォルダーがありません"), std::string::npos) << w2.error;

    // A folder the user may not write into (root may, so only as a user).
    std::string old = dir.File("old.rsf");
    WriteBytes(old, "previous");
    if (geteuid() != 0) {
        // Only the folder is closed to writing; the permissions of old.rsf are unchanged. The save
        // must therefore fail because it needs to create a file beside the target, and not fall
        // back to overwriting the target in place.
        ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
        WriteResult w3 = WriteDocument(doc, BuildDefaultHeader(def), def, old);
        EXPECT_FALSE(w3.ok);
        // Given back at once, as the successful save below goes into the same folder.
        chmod(dir.path().c_str(), 0755);
    }
    // Holds on both paths: after the refused save, and as root, where no save was tried.
    EXPECT_EQ(ReadBytes(old), "previous");

    // And a successful save replaces it completely, keeping no temporary file.
    ASSERT_TRUE(WriteDocument(doc, BuildDefaultHeader(def), def, old).ok);
    EXPECT_NE(Cp932ToUtf8(ReadBytes(old)).find("新しい内容"), std::string::npos);
    std::string listing;
    // The option -A lists names that begin with a dot, which a plain ls would hide, and the
    // temporary names looked for begin with one.
    FILE* ls = popen(("ls -A '" + dir.path() + "'").c_str(), "r");
    char buf[256];
    while (fgets(buf, sizeof buf, ls)) listing += buf;
    pclose(ls);
    EXPECT_EQ(listing.find(".tavix-"), std::string::npos) << listing;
}

TEST(DocumentFile, MissingFileIsAnError) {
    Document doc;
    TRecordData header;
    ReadResult r = ReadDocument("/nonexistent/x.rsf", doc, header, TClassDef{});
    EXPECT_FALSE(r.ok);
    // The whole message is compared: what failed, the path as given, then the system's reason in
    // Japanese.
    EXPECT_EQ(r.error, "ファイルを開けません: /nonexistent/x.rsf: ファイルまたはフォルダーがありません");
    EXPECT_TRUE(doc.DataList.empty());
}

// A named pipe or a folder given as a document is refused at once, naming
// the path; a pipe would otherwise wait for a writer for ever.
TEST(DocumentFile, OnlyRegularFilesAreRead) {
    TempDir dir;
    const std::string pipe = dir.File("pipe.rsf");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = dir.File("folder.rsf");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // Both kinds must give the same message. The pipe has no writer, so if it were opened in the
    // usual blocking way the test would hang here and not fail.
    for (const std::string& path : {pipe, folder}) {
        Document doc;
        TRecordData header;
        ReadResult r = ReadDocument(path, doc, header, TClassDef{});
        EXPECT_FALSE(r.ok) << path;
        EXPECT_EQ(r.error, "ファイルを開けません: " + path + ": 通常のファイルではありません");
        EXPECT_TRUE(doc.DataList.empty()) << path;
    }
}

// A file that is no document (no SEQ to make a record of) is refused, so that
// a save cannot put an empty document in its place; an empty file is an
// empty document.
TEST(DocumentFile, AFileWithoutSeqIsNoDocument) {
    TempDir dir;
    // The binary sample contains zero bytes, so its length of 18 is given explicitly; built from
    // the literal alone, the string would end at the first zero.
    const struct {
        const char* name;
        std::string bytes;
        bool ok;
    } cases[] = {
        {"binary.rsf", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18), false},
        {"text.rsf", "品名\t金額\r\n床\t100\r\n", false},
        {"header only.rsf", "HEADER\tDATA\r\n", false},
        {"empty.rsf", "", true},
        {"no records.rsf", "HEADER\tDATA\tSEQ\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        WriteBytes(path, c.bytes);
        Document doc;
        TRecordData header;
        ReadResult r = ReadDocument(path, doc, header, Catalogue({"品名", "金額"}));
        EXPECT_EQ(r.ok, c.ok);
        // The list is empty whether the file is accepted or refused, so a caller can tell the two
        // apart only by ok.
        EXPECT_TRUE(doc.DataList.empty());
        if (!c.ok) {
            EXPECT_EQ(r.error, "ファイルを読めません: " + path + ": 文書ファイルではありません (1 行目の見出しに SEQ の欄がありません)");
        }
        Document fromText;
        // The refusal belongs to the parsing of the text, so it applies equally when no file is
        // involved.
        EXPECT_EQ(ReadDocumentText(c.bytes, fromText, header, Catalogue({"品名"})).ok, c.ok);
    }
}

// A document another editor saved as UTF-8 without the byte-order mark is
// read as UTF-8, so its columns are found; a CP932 file stays CP932.
TEST(DocumentFile, Utf8WithoutTheMarkIsReadAsUtf8) {
    TClassDef def = Catalogue({"品名", "単価"});
    const std::string text = "HEADER\tDATA\tSEQ\tPARENTSEQ\t品名\t単価\r\n1\t0\t1\t0\t内装工事\t\r\n1\t0\t2\t1\t石膏ボード\t980\r\n";
    // The same text is read in both encodings and must give the same records; only the reported
    // encoding differs.
    for (const bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "utf-8" : "cp932");
        Document doc;
        TRecordData header;
        ReadResult r = ReadDocumentText(utf8 ? text : Cp932(text), doc, header, def);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.firstBadLine, 0);
        EXPECT_EQ(r.utf8, utf8);
        ASSERT_EQ(doc.DataList.size(), 2u);
        EXPECT_EQ(doc.DataList[0]->Values(0), "内装工事");
        EXPECT_EQ(doc.DataList[1]->Values(0), "石膏ボード");
        EXPECT_EQ(doc.DataList[1]->Values(1), "980");
        // Saved, it is an ordinary CP932 document.
        LinkRecords(doc);
        bool written = true;
        // The encoding written follows from the content and not from the file that was read: all
        // of this text has a CP932 form, so the document read as UTF-8 is saved in CP932 too.
        const std::string saved = DocumentBytes(doc, BuildDefaultHeader(def), def, &written);
        EXPECT_FALSE(written);
        EXPECT_NE(saved.find(Cp932("石膏ボード\t980")), std::string::npos);
    }
    // Past the first line, bytes that are not UTF-8 are kept as they were.
    Document doc;
    TRecordData header;
    ReadResult r = ReadDocumentText(text + "1\t0\t3\t1\t\x82\xA0\t1\r\n", doc, header, def);
    EXPECT_EQ(r.firstBadLine, 4);
    ASSERT_EQ(doc.DataList.size(), 3u);
    LinkRecords(doc);
    // The bytes stand between their tabs unchanged, neither converted nor replaced.
    EXPECT_NE(DocumentBytes(doc, BuildDefaultHeader(def), def).find("\t\x82\xA0\t1"), std::string::npos);
}

// Ten thousand levels of breakdowns are written and read back without
// exhausting the stack.
TEST(DocumentFile, DeepBreakdownsRoundTrip) {
    TClassDef def = Catalogue({"品名"});
    Document doc;
    // Null for the first record only, which makes it the top sheet; each later record belongs to
    // the one before, giving a single chain.
    TData* owner = nullptr;
    const int depth = 10000;
    for (int s = 1; s <= depth; ++s) {
        TData* r = Add(doc, s, owner, 0, 1);
        r->SetValues(0, "段" + std::to_string(s));
        owner = r;
    }
    LinkRecords(doc);
    std::string bytes = DocumentBytes(doc, BuildDefaultHeader(def), def);
    Document back;
    TRecordData header;
    ASSERT_TRUE(ReadDocumentText(bytes, back, header, def).ok);
    LinkRecords(back);
    ASSERT_EQ(back.DataList.size(), static_cast<size_t>(depth));
    std::vector<const TData*> order = RecordsInFileOrder(back);
    ASSERT_EQ(order.size(), static_cast<size_t>(depth));
    // In a chain, owner before owned means ascending order, so the last record written is the
    // deepest.
    EXPECT_EQ(order.back()->Seq, depth);
    EXPECT_EQ(order.back()->Values(0), "段10000");
}

// A file whose Seq numbers repeat (a top sheet numbered like a row of
// another): the tree read is the tree written, and a second save changes
// nothing (found by the fuzz driver).
TEST(DocumentFile, RepeatedSeqNumbersKeepTheirTreeOnSaving) {
    TClassDef def = Catalogue({"品名"});
    const std::string bytes =
        "HEADER\tDATA\tSEQ\tPARENTSEQ\t品名\r\n1\t0\t1\t0\tA\r\n1\t0\t2\t0\tB\r\n1\t0\t2\t1\tA1\r\n1\t0\t3\t2\tB1\r\n";
    // Reads a file and returns the tree as text together with the bytes of a save. Each record is
    // shown as its value, "<" and its owner's value, with "-" for a top sheet, so the tree can be
    // compared without relying on the numbers.
    auto tree = [&](const std::string& file) {
        Document doc;
        TRecordData header;
        ReadDocumentText(file, doc, header, def);
        LinkRecords(doc);
        std::string shape;
        for (const TData* r : RecordsInFileOrder(doc))
            shape += r->Values(0) + "<" + (r->Owner ? r->Owner->Values(0) : std::string("-")) + " ";
        return std::make_pair(shape, DocumentBytes(doc, BuildDefaultHeader(def), def));
    };
    const auto first = tree(Cp932(bytes));
    // Both B and A1 are numbered 2. B1 names parent 2 and must go to B, the top sheet, not to A1.
    EXPECT_EQ(first.first, "A<- A1<A B<- B1<B ");
    // Reads what the first save produced. An equal shape shows that the save kept B1 under B, and
    // equal bytes show that saving has settled.
    const auto second = tree(first.second);
    EXPECT_EQ(second.first, first.first);
    EXPECT_EQ(second.second, first.second);
}
