// A small catalogue and document builder shared by the formula, recalculation
// and template tests.
#pragma once

#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "engine/record.h"

namespace tavix::testing {

// Column 0 is 品名 (text), so a name that is no column reads 品名.
inline Definitions FormulaDefinitions() {
    Definitions d;
    const struct {
        const char* name;
        int numeric;
    } cols[] = {{"品名", 0}, {"数量", 1}, {"単価", 1}, {"金額", 1}, {"累計", 1}, {"区分", 0},
                {"a", 1},    {"b", 1},    {"c", 1},    {"備考", 0}, {"率", 1}};
    for (const auto& c : cols) {
        TClass t;
        t.FieldName = c.name;
        t.ValueType = c.numeric;
        d.ClassDef.Columns.push_back(t);
    }
    TTreeClass tc;
    tc.Name = "見積";
    tc.CaptionCols = {0};
    d.TreeClasses.push_back(tc);
    TSmfPair p;
    p.Child = p.Parent = "金額";
    p.ChildCol = p.ParentCol = d.ColumnIndex("金額");
    d.SummaryMap.Pairs.push_back(p);
    return d;
}

// Builds records the way a loaded document has them: owned by the document,
// linked into their owner's lists.
struct DocBuilder {
    Document doc;
    const Definitions& defs;
    explicit DocBuilder(const Definitions& d) : defs(d) {}

    TData* Top() {
        auto r = NewRecord(defs.ColumnCount());
        r->Seq = ++doc.MaxSeq;
        r->Serial = static_cast<int>(doc.TopSheets().size()) + 1;
        return doc.Append(std::move(r));
    }
    TData* Add(TData* owner, int kind = 0, bool add = true) {
        TData* p = AppendChild(doc, owner, kind, defs.ColumnCount());
        p->Add = add ? 1 : 0;
        return p;
    }
    TData* Total(TData* owner) { return Add(owner, 1, false); }
    void Set(TData* r, const std::string& col, const std::string& v) { r->SetValues(defs.ColumnIndex(col), v); }
    void Formula(TData* r, const std::string& col, const std::string& f) {
        r->SetFormulas(defs.ColumnIndex(col), f);
    }
    const std::string& Get(const TData* r, const std::string& col) const {
        return r->Values(defs.ColumnIndex(col));
    }
};

// Runs f on a thread with a small stack, so that a walk recursing once per
// level of a deep document overflows it instead of passing by luck.
inline bool RunWithSmallStack(const std::function<void()>& f, size_t bytes = 512 * 1024) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t th;
    auto body = [](void* p) -> void* {
        (*static_cast<const std::function<void()>*>(p))();
        return nullptr;
    };
    const bool started = pthread_create(&th, &attr, body, const_cast<std::function<void()>*>(&f)) == 0;
    pthread_attr_destroy(&attr);
    if (started) pthread_join(th, nullptr);
    return started;
}

}  // namespace tavix::testing
