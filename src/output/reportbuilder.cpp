/*
 * Turns the sheets of a document into a sequence of calls on a PageSink, guided by the markers of
 * a template. ScanTemplate first finds out which columns each page sheet takes and how many rows
 * fit on it. Builder then prints the covers and walks the sheets of one tree class level by level,
 * each page being started, given its values and finished in that order. Sheets get pages of their
 * own or share pages with others of their level; in the shared mode the open page and the next
 * slot pass from one sheet to the next. Masked values are left out, and characters that XML cannot
 * hold are replaced and reported as warnings.
 */
#include "output/reportbuilder.h"

#include <algorithm>

#include "engine/formula.h"
#include "engine/numbertext.h"
#include "engine/sheetops.h"
#include "output/xmltext.h"

namespace tavix {

namespace {

// The plain form marks a header cell, the numbered one a row slot: a field Qty gives the prefix
// with "Qty", and with "Qty3" for slot 3. Slots count from 1.
std::string Marker(const std::string& field) { return MarkerPrefix + field; }
std::string Marker(const std::string& field, int slot) { return MarkerPrefix + field + std::to_string(slot); }

}  // namespace

TemplateScan ScanTemplate(const ReportTemplate& tmpl, const TClassDef& classDef, const std::string& pagePrefix,
                          int classIndex, bool printCover) {
    TemplateScan scan;
    scan.PagePrefix = pagePrefix;
    // Covers belong to the first tree class alone. They are numbered without gaps: with sheets 1,
    // 2 and 4 present, CoverCount is 2.
    if (classIndex == 0 && printCover) {
        while (tmpl.HasSheet(CoverSheetPrefix + std::to_string(scan.CoverCount + 1))) ++scan.CoverCount;
    }
    for (int n = 1;; ++n) {
        const std::string sheet = pagePrefix + std::to_string(n);
        if (!tmpl.HasSheet(sheet)) break;
        PageLayout layout;
        layout.Worksheet = sheet;
        for (int c = 0; c < classDef.ColumnCount(); ++c) {
            const std::string& f = classDef.Columns[c].FieldName;
            // A column may have a plain marker and numbered ones, and then stands in both lists.
            if (tmpl.HasMarker(sheet, Marker(f))) layout.HeadFields.push_back(c);
            int k = 0;
            while (tmpl.HasMarker(sheet, Marker(f, k + 1))) ++k;
            // The smallest count seen decides the slots; a column with more
            // numbered markers than that is not a row column.
            if (k >= 1 && k <= layout.RowsPerPage) {
                // With 20, 30 and 15 markers in column order, the first column sets RowsPerPage to
                // 20, the second is passed over and the third lowers it to 15. The first column
                // stays in the list and uses its slots 1 to 15.
                layout.RowFields.push_back(c);
                layout.RowsPerPage = k;
            }
        }
        const bool noRows = layout.RowsPerPage == NoRowsPerPage;
        scan.PageLayouts.push_back(std::move(layout));
        // The scan ends at the first sheet without row markers and names it, so that PrepareReport
        // can refuse the template.
        if (noRows) {
            scan.SheetWithoutRows = sheet;
            break;
        }
    }
    return scan;
}

// False means that there is nothing to write, and out is left as it was. The caller then sets no
// value for the marker.
bool ColumnCellValue(const TClassDef& classDef, int c, const std::string& value, CellValue& out) {
    if (value.empty() || c < 0 || c >= classDef.ColumnCount()) return false;
    switch (classDef.Columns[c].ValueType) {
    case 0:
        out = CellValue::OfText(value);
        return true;
    case 1:
        // Text in a number column that is not numeric is still printed, as text.
        out = IsNumeric(value) ? CellValue::OfNumber(ToNumber(value)) : CellValue::OfText(value);
        return true;
    default:
        return false;
    }
}

std::vector<const TData*> SheetTreeNodes(const Document& doc) {
    std::vector<const TData*> nodes;
    // Explicit stack: trees can be deep.
    std::vector<const TData*> stack;
    const std::vector<TData*> tops = doc.TopSheets();
    // Pushed in reverse because the stack hands back the last one first. For tops A and B, where A
    // has children A1 and A2, the result is A, A1, A2, B.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
        const TData* n = stack.back();
        stack.pop_back();
        nodes.push_back(n);
        std::vector<const TData*> children;
        // A row counts as a child sheet when it has rows of its own. Top sheets are listed even
        // without any.
        for (const TData* r = n->Rows; r; r = r->Next)
            if (r->Rows) children.push_back(r);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return nodes;
}

namespace {

// Keeps references to all it is given, so those objects must outlive it. It serves a single run:
// the counters and warnings are not all reset.
class Builder {
public:
    Builder(const Definitions& defs, const TemplateScan& scan, const CompanyInfo& company,
            const ReportOptions& options, PageSink& sink)
        : defs_(defs), cat_(defs.ClassDef), scan_(scan), company_(company), options_(options), sink_(sink),
          engine_(defs) {
        // Only columns that some mask names are ever evaluated.
        masked_.assign(cat_.ColumnCount(), false);
        for (int c = 0; c < cat_.ColumnCount(); ++c)
            for (const TMaskClass& m : defs.Masks)
                if (m.MaskClass == cat_.Columns[c].FieldName) masked_[c] = true;
    }

    ReportCounts Run(const Document& doc, const TData* node, const ReportProgress& progress) {
        pageCount_ = 1;
        bodyPageCount_ = 0;
        const std::vector<TData*> tops = doc.TopSheets();
        for (int n = 1; n <= scan_.CoverCount; ++n) {
            sink_.StartPage(CoverSheetPrefix + std::to_string(n), PageKind::Cover);
            // Covers show the header values of the document's first top sheet, whichever node was
            // selected.
            if (!tops.empty()) WriteHeaderValues(tops.front());
            sink_.FinishPage();
            ++pageCount_;
        }
        if (!scan_.PageLayouts.empty() && node) {
            const TData* root = TopSheetOf(node);
            pageOpen_ = false;
            PrintTree(doc, root, progress);
            // The shared mode can end on a partly filled page, which is closed here. PrintSheet
            // finishes its own pages and leaves none open.
            if (pageOpen_) {
                WritePage();
                FinishBodyPage();
                pageOpen_ = false;
            }
        }
        ReportCounts counts;
        // pageCount_ is the number of the page to come: one cover and three body pages leave it at
        // 5, which gives 4.
        counts.PageCount = pageCount_ - 1;
        counts.CoverCount = scan_.CoverCount;
        counts.BodyPageCount = bodyPageCount_;
        counts.ReplacedCharacters = replaced_;
        counts.Warnings = std::move(warnings_);
        // For 25 changed values, 20 have a warning each and this line speaks of the other 5.
        if (replacedValues_ > counts.Warnings.size())
            counts.Warnings.push_back("ほかに " + std::to_string(replacedValues_ - counts.Warnings.size()) +
                                      " 個の値で帳票に書けない文字を置き換えました");
        return counts;
    }

private:
    const Definitions& defs_;
    const TClassDef& cat_;
    const TemplateScan& scan_;
    const CompanyInfo& company_;
    const ReportOptions& options_;
    PageSink& sink_;
    FormulaEngine engine_;
    std::vector<bool> masked_;

    int pageCount_ = 1;
    // Finished body pages, covers not included; the printed page number is derived from it.
    int bodyPageCount_ = 0;
    bool pageOpen_ = false;
    // Set at the first sheet below the top level and kept from then on. Shared pages get no
    // company values after that.
    bool deeperLevel_ = false;
    CellValue value_;
    int replaced_ = 0;
    // Counts changed values, whereas replaced_ counts the characters in them.
    size_t replacedValues_ = 0;
    std::vector<std::string> warnings_;

    const PageLayout& LayoutOf(const TData* n) const {
        const int count = static_cast<int>(scan_.PageLayouts.size());
        // Level 0 uses the first page sheet, and levels beyond the last one share it: with three
        // layouts, level 5 takes index 2. There must be at least one layout, which Run checks
        // before printing a tree.
        return scan_.PageLayouts[std::min(SheetLevel(n), count - 1)];
    }

    // Column c of record rec.
    void Write(const std::string& marker, int c, const TData* rec) {
        if (!ColumnCellValue(cat_, c, rec->Values(c), value_)) return;
        // The text is cleaned in place before the sink gets it. Where searches the row lists, so
        // it is called just for values that were changed.
        if (value_.Kind == CellValue::Type::Text)
            if (const size_t n = MakeXmlSafe(value_.Text)) Replaced(n, Where(rec, c));
        sink_.SetValue(marker, value_);
    }

    void WriteCompany() {
        for (const auto& [cls, value] : company_) {
            if (value.empty()) continue;
            CellValue v = CellValue::OfText(value);
            if (const size_t n = MakeXmlSafe(v.Text)) Replaced(n, "会社情報 \"" + cls + "\"");
            sink_.SetValue(Marker(cls), v);
        }
    }

    // Sheet, row and column of a record's value; the record's own sheet for
    // a top sheet's header.
    std::string Where(const TData* rec, int c) const {
        const std::string column = "列 \"" + cat_.Columns[c].FieldName + "\"";
        const TData* sheet = rec->Owner;
        // A record without an owner is a top sheet, so the value belongs to its header and has no
        // row number.
        if (!sheet) return "シート \"" + TreeCaption(defs_, rec) + "\" の見出し、" + column;
        int row = 1;
        for (const TData* r = sheet->Rows; r; r = r->Next, ++row)
            if (r == rec) return "シート \"" + TreeCaption(defs_, sheet) + "\" の " + std::to_string(row) + " 行目、" + column;
        row = 1;
        for (const TData* r = sheet->TotalRows; r; r = r->Next, ++row)
            if (r == rec) return "シート \"" + TreeCaption(defs_, sheet) + "\" の合計行 " + std::to_string(row) + "、" + column;
        return "シート \"" + TreeCaption(defs_, sheet) + "\"、" + column;
    }

    void Replaced(size_t n, const std::string& where) {
        constexpr size_t Named = 20;
        replaced_ += static_cast<int>(n);
        ++replacedValues_;
        if (replacedValues_ <= Named)
            warnings_.push_back(where + ": 帳票に書けない文字 " + std::to_string(n) + " 個を U+FFFD に置き換えました");
    }

    void WriteHeaderValues(const TData* n) {
        if (!n->Rows) return;
        // Covers are not scanned for markers, so every column is tried, whether or not the sheet
        // has a cell for it.
        for (int c = 0; c < cat_.ColumnCount(); ++c) Write(Marker(cat_.Columns[c].FieldName), c, n);
        WriteCompany();
    }

    void WriteRow(const PageLayout& layout, const TData* row, int slot) {
        for (int c : layout.RowFields) {
            const std::string& v = row->Values(c);
            if (v.empty()) continue;
            // A value whose mask condition holds for this row is left out and its cell gets
            // nothing. The condition is evaluated last, after the tests that cost little.
            if (masked_[c] && engine_.ConditionHolds(row, cat_.Columns[c].FieldName)) continue;
            Write(Marker(cat_.Columns[c].FieldName, slot), c, row);
        }
    }

    // With FirstPage 5, the third body page gets 5 + 2 = 7. It must run before FinishBodyPage,
    // which raises the count.
    void WritePage() { sink_.SetValue(PageMarker, CellValue::OfNumber(options_.FirstPage + bodyPageCount_)); }

    void FinishBodyPage() {
        sink_.FinishPage();
        ++pageCount_;
        ++bodyPageCount_;
    }

    void PrintTree(const Document& doc, const TData* root, const ReportProgress& progress) {
        const std::vector<const TData*> nodes = SheetTreeNodes(doc);
        const int maximum = static_cast<int>(nodes.size());
        int position = 0;
        if (progress) progress(0, maximum);
        // The selected node decides just the tree class; all sheets of that class in the document
        // are printed, not its own tree alone.
        const int cls = TreeClassIndex(root);
        std::vector<int> levels(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i) levels[i] = SheetLevel(nodes[i]);
        bool found = true;
        for (int level = 0; found; ++level) {
            found = false;
            // Starting each level at slot 0 makes PrintSamePage close a page still open from the
            // level above, so levels do not mix on a page.
            int slot = 0;
            for (size_t i = 0; i < nodes.size(); ++i) {
                if (levels[i] != level || TreeClassIndex(nodes[i]) != cls) continue;
                found = true;
                if (level > 0) deeperLevel_ = true;
                if (options_.SamePage) slot = PrintSamePage(nodes[i], slot);
                else PrintSheet(nodes[i]);
                if (progress) progress(++position, maximum);
            }
        }
        // Sheets of other classes are in maximum but are not counted as printed, so the last call
        // brings the progress to its end.
        if (progress) progress(maximum, maximum);
    }

    // Normal mode: a page break inside a sheet.
    void BreakPage(const PageLayout& layout, const TData* n, int& part, bool headerValues) {
        WritePage();
        // The finished page gets its own part number; part is raised afterwards for the page that
        // follows.
        sink_.SetValue(SplitMarker, CellValue::OfNumber(part));
        FinishBodyPage();
        sink_.StartPage(layout.Worksheet, PageKind::Body);
        ++part;
        if (headerValues)
            for (int c : layout.RowFields) Write(Marker(cat_.Columns[c].FieldName), c, n);
    }

    void PrintSheet(const TData* n) {
        if (!n->Rows) return;
        const PageLayout& layout = LayoutOf(n);
        const int R = layout.RowsPerPage;
        const int T = CountList(n->TotalRows);
        sink_.StartPage(layout.Worksheet, PageKind::Body);
        WriteCompany();
        for (int c : layout.HeadFields) Write(Marker(cat_.Columns[c].FieldName), c, n);
        int part = 1, s = 0;
        for (const TData* row = n->Rows; row; row = row->Next) {
            // The break waits until another row needs a slot. With 10 slots, 10 rows and no total
            // rows, no empty second page appears.
            if (s == R) {
                BreakPage(layout, n, part, true);
                s = 0;
            }
            WriteRow(layout, row, ++s);
        }
        if (s == R && T > 0) {
            // Exactly full: the total rows start the next page from its top;
            // without total rows the sheet simply ends on this page.
            BreakPage(layout, n, part, false);
            s = 0;
        } else if (T <= R) {
            // Total rows that fit on one page are set at its bottom. With 10 slots and 3 totals, 6
            // rows leave room, so s moves to 7 and the totals take slots 8 to 10. After 8 rows
            // just 2 slots are free, so a new page is started and the totals take the same slots
            // there.
            if (T > R - s) BreakPage(layout, n, part, true);
            s = R - T;
        }
        // More total rows than slots continue on further pages of the sheet.
        for (const TData* total = n->TotalRows; total; total = total->Next) {
            if (s == R) {
                BreakPage(layout, n, part, true);
                s = 0;
            }
            WriteRow(layout, total, ++s);
        }
        WritePage();
        sink_.SetValue(SplitMarker, CellValue::OfNumber(part));
        FinishBodyPage();
        pageOpen_ = false;
    }

    // Same-page mode: a page break between or inside sheets of one level.
    void BreakSharedPage(const PageLayout& layout, int& s) {
        // The page is closed only if one is open; s goes back to 0 for the caller, whose next row
        // then takes slot 1.
        if (pageOpen_) {
            WritePage();
            FinishBodyPage();
        }
        sink_.StartPage(layout.Worksheet, PageKind::Body);
        pageOpen_ = true;
        s = 0;
    }

    int PrintSamePage(const TData* n, int slot) {
        if (!n->Rows) return 0;
        const PageLayout& layout = LayoutOf(n);
        const int R = layout.RowsPerPage;
        int s = slot;
        // Slot 0 with a page still open means that a new level has begun, since a page filled to
        // the end was already closed.
        if (pageOpen_ && slot == 0) {
            WritePage();
            FinishBodyPage();
            pageOpen_ = false;
        }
        if (!pageOpen_) {
            sink_.StartPage(layout.Worksheet, PageKind::Body);
            pageOpen_ = true;
        }
        if (!deeperLevel_) WriteCompany();
        if (defs_.EcoMap.EcoCount() > 0) {
            if (s == R) BreakSharedPage(layout, s);
            // The line above a sheet's rows takes one slot, even if none of the pairs below writes
            // a value into it.
            ++s;
            for (const TEcoPair& e : defs_.EcoMap.Pairs) {
                const int c = defs_.ColumnIndex(e.Parent);
                if (std::find(layout.RowFields.begin(), layout.RowFields.end(), c) == layout.RowFields.end())
                    continue;
                // The value comes from the sheet's own record but goes to the marker of the Child
                // field in this slot.
                Write(Marker(e.Child, s), c, n);
            }
        }
        // Total rows follow directly after the rows here; they are not moved to the bottom of the
        // page as in PrintSheet.
        for (const TData* list : {n->Rows, n->TotalRows}) {
            for (const TData* row = list; row; row = row->Next) {
                if (s == R) BreakSharedPage(layout, s);
                WriteRow(layout, row, ++s);
            }
        }
        // Written after each sheet, so a shared page gets it repeatedly. The number stays the same
        // until the page is finished.
        WritePage();
        if (s == R) {
            FinishBodyPage();
            pageOpen_ = false;
            s = 0;
        }
        // Leaves one slot blank between sheets: a sheet ending in slot 7 returns 8, and the next
        // begins in slot 9. If this reaches the page's last slot, the next sheet breaks the page
        // before its first line.
        if (s > 0) ++s;
        return s;
    }
};

}  // namespace

ReportCounts BuildReport(const Definitions& defs, const Document& doc, const TData* node, const TemplateScan& scan,
                         const CompanyInfo& company, const ReportOptions& options, PageSink& sink,
                         const ReportProgress& progress) {
    Builder b(defs, scan, company, options, sink);
    return b.Run(doc, node, progress);
}

}  // namespace tavix
