// A document with row and sheet templates, a recording sheet tree and a
// picture of the whole document, shared by the editing tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/docfile.h"
#include "engine/formula.h"
#include "formula_fixture.h"
#include "engine/recalc.h"
#include "engine/rowops.h"
#include "engine/undo.h"

namespace tavix::testing {

// A tree widget stand-in: keeps parent and child order and logs every call.
class FakeTree : public SheetNodes {
public:
    struct Node : TreeNodeRef {
        std::string Caption;
        TData* Record = nullptr;
        Node* Parent = nullptr;
        std::vector<Node*> Children;
        bool Alive = true;
        void SetCaption(const std::string& c) override { Caption = c; }
    };

    std::vector<Node*> Tops;
    std::vector<std::string> Log;  // "add <caption>", "remove <caption>"

    TreeNodeRef* AddNode(TreeNodeRef* parent, const std::string& caption, TData* record) override {
        return InsertNode(parent, nullptr, caption, record);
    }
    TreeNodeRef* InsertNode(TreeNodeRef* parent, TreeNodeRef* before, const std::string& caption,
                            TData* record) override {
        nodes_.emplace_back();
        Node* n = &nodes_.back();
        n->Caption = caption;
        n->Record = record;
        n->Parent = static_cast<Node*>(parent);
        std::vector<Node*>& list = n->Parent ? n->Parent->Children : Tops;
        auto at = std::find(list.begin(), list.end(), static_cast<Node*>(before));
        list.insert(at, n);
        Log.push_back("add " + caption);
        return n;
    }
    void RemoveNode(TreeNodeRef* node) override {
        Node* n = static_cast<Node*>(node);
        EXPECT_TRUE(n->Alive) << "node removed twice";
        std::vector<Node*>& list = n->Parent ? n->Parent->Children : Tops;
        list.erase(std::find(list.begin(), list.end(), n));
        Log.push_back("remove " + n->Caption);
        Kill(n);
    }

    // The shape of the tree, e.g. "T(a,b(c))"; checks that every node and its
    // record point at each other.
    std::string Shape() const {
        std::string s;
        for (size_t i = 0; i < Tops.size(); ++i) {
            if (i) s += ";";
            Write(Tops[i], s);
        }
        return s;
    }
    Node* Of(const TData* r) const { return static_cast<Node*>(r->TreeNode); }

    // The nodes a freshly opened window builds: top sheets and every record
    // that owns rows, each under its owner's node in row order.
    void Build(Document& doc, const Definitions& defs) {
        std::vector<TData*> stack;
        for (TData* t : doc.TopSheets()) {
            t->TreeNode = AddNode(nullptr, TreeCaption(defs, t), t);
            stack.push_back(t);
            while (!stack.empty()) {
                TData* p = stack.back();
                stack.pop_back();
                std::vector<TData*> rows;
                for (TData* q = p->Rows; q; q = q->Next)
                    if (q->Rows) {
                        q->TreeNode = AddNode(p->TreeNode, TreeCaption(defs, q), q);
                        rows.push_back(q);
                    }
                stack.insert(stack.end(), rows.rbegin(), rows.rend());
            }
        }
        Log.clear();
    }

private:
    void Kill(Node* n) {
        n->Alive = false;
        if (n->Record && n->Record->TreeNode == n) n->Record->TreeNode = nullptr;
        for (Node* c : n->Children) Kill(c);
    }
    void Write(const Node* n, std::string& s) const {
        EXPECT_TRUE(n->Alive);
        if (n->Record) {
            EXPECT_EQ(n->Record->TreeNode, n) << n->Caption;
        }
        s += n->Caption;
        if (n->Children.empty()) return;
        s += "(";
        for (size_t i = 0; i < n->Children.size(); ++i) {
            if (i) s += ",";
            Write(n->Children[i], s);
        }
        s += ")";
    }
    std::deque<Node> nodes_;
};

// Fails the test when a template asks; or answers from a script.
struct ScriptPrompt : ParameterPrompt {
    std::deque<std::optional<std::string>> Answers;
    int Asked = 0;
    std::optional<std::string> Ask(const std::string& name, bool) override {
        ++Asked;
        if (Answers.empty()) {
            ADD_FAILURE() << "unexpected prompt for " << name;
            return std::nullopt;
        }
        auto a = Answers.front();
        Answers.pop_front();
        return a;
    }
};

// Row kinds: 0 the default blank row (品名 empty, 区分 "標準"), 1 a row that
// may own a breakdown, 2 a row asking for its name. Sheet kinds: 0 two total
// rows summing 金額, 1 no total rows, 2 asking for a parameter, 3 offered for
// breakdowns of the second tree class only.
inline Definitions EditDefinitions() {
    Definitions d = FormulaDefinitions();
    TTreeClass shared;
    shared.Name = "共有";
    shared.CaptionCols = {0};
    d.TreeClasses.push_back(shared);
    auto row = [&](const char* title, const char* kind, const char* name, int leveled) {
        TDataDef def;
        def.Title = title;
        auto t = NewRecord(d.ColumnCount());
        t->SetValues(d.ColumnIndex("区分"), kind);
        t->SetValues(d.ColumnIndex("品名"), name);
        t->SetFormulas(d.ColumnIndex("金額"), "数量*単価");
        t->Add = 1;
        t->Leveled = leveled;
        def.Templates.push_back(std::move(t));
        d.RowDefs.push_back(std::move(def));
    };
    row("標準", "標準", "", 0);
    row("内訳行", "内訳", "", 1);
    row("名前", "名前", ":品名", 1);
    auto sheet = [&](const char* title, int tree, int level, std::vector<std::pair<std::string, std::string>> totals) {
        TDataDef def;
        def.Title = title;
        def.Tree = tree;
        def.Level = level;
        for (auto& [name, formula] : totals) {
            auto t = NewRecord(d.ColumnCount());
            t->SetValues(0, name);
            t->SetFormulas(d.ColumnIndex("金額"), formula);
            t->Leveled = 0;
            def.Templates.push_back(std::move(t));
        }
        def.TemplateCount = static_cast<int>(def.Templates.size());
        d.SheetDefs.push_back(std::move(def));
    };
    sheet("合計", 0, 0, {{"小計", "$SUM(金額)"}, {"合計", "$SUM(金額)*2"}});
    sheet("なし", 0, 0, {});
    sheet("率", 1, 0, {{"率付", ":率"}});
    sheet("共有用", 2, 3, {{"共", "1"}});
    return d;
}

// A document under test with everything an editing operation needs.
class EditTest : public ::testing::Test {
protected:
    EditTest() : defs(EditDefinitions()), b(defs), engine(defs), calc(engine) {}

    Definitions defs;
    DocBuilder b;
    FormulaEngine engine;
    Recalc calc;
    UndoStack undo;
    ScriptPrompt prompt;
    FakeTree tree;
    EditContext ctx{b.doc, defs, undo, prompt, &tree, &calc};

    int Col(const char* n) const { return defs.ColumnIndex(n); }

    // A row named `name` under owner, may own a breakdown, counted in sums.
    TData* Row(TData* owner, const std::string& name, const std::string& amount = "") {
        TData* r = b.Add(owner);
        b.Set(r, "品名", name);
        b.Set(r, "金額", amount);
        r->Leveled = 1;
        RenumberSerials(owner);
        return r;
    }
    TData* Total(TData* owner, const std::string& name, const std::string& formula) {
        TData* t = b.Total(owner);
        b.Set(t, "品名", name);
        b.Formula(t, "金額", formula);
        t->Serial = CountList(owner->TotalRows);
        return t;
    }
    TData* Top(const std::string& name) {
        TData* t = b.Top();
        b.Set(t, "品名", name);
        return t;
    }
    std::string Names(const TData* sheet) const {
        std::string s;
        for (const TData* p = sheet ? sheet->Rows : nullptr; p; p = p->Next) {
            if (p != sheet->Rows) s += ",";
            s += p->Values(0);
        }
        return s;
    }
    std::vector<int> Serials(const TData* sheet) const {
        std::vector<int> s;
        for (const TData* p = sheet->Rows; p; p = p->Next) s.push_back(p->Serial);
        return s;
    }
    bool InDataList(const TData* r) const {
        for (const auto& p : b.doc.DataList)
            if (p.get() == r) return true;
        return false;
    }

    // Everything that must come back after undoing: the file's bytes, the
    // links of every record in the tree, the records the document owns, and
    // the sheet tree.
    std::string Picture() {
        std::ostringstream out;
        out << DocumentBytes(b.doc, BuildDefaultHeader(defs.ClassDef), defs.ClassDef) << "\n";
        auto seq = [](const TData* r) { return r ? r->Seq : 0; };
        for (const TData* r : RecordsInFileOrder(b.doc))
            out << r->Seq << ":" << seq(r->Owner) << "," << seq(r->Prev) << "," << seq(r->Next) << ","
                << seq(r->Rows) << "," << seq(r->TotalRows) << "," << seq(r->LinkTarget) << ","
                << (r->TreeNode ? "n" : "-") << " ";
        std::vector<int> owned;
        for (const auto& r : b.doc.DataList) owned.push_back(r->Seq);
        std::sort(owned.begin(), owned.end());
        out << "\nowned";
        for (int s : owned) out << " " << s;
        out << "\ntree " << tree.Shape();
        return out.str();
    }
};

}  // namespace tavix::testing
