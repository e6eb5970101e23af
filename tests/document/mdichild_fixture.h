// A small installation in code (catalogue, three tree classes, views, row
// and sheet kinds, a layout) and a stand-in frame, for the document window tests.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QInputMethodEvent>
#include <QTest>
#include <QAction>
#include <QHash>
#include <QPointer>
#include <QTemporaryDir>

#include "document/appcontext.h"
#include "document/commands/commandtable.h"
#include "document/documentwindow.h"
#include "engine/docfile.h"
#include "document/documentframe.h"
#include "engine/formula.h"
#include "definitions/layout.h"
#include "definitions/loader.h"
#include "engine/recalc.h"
#include "definitions/settings.h"
#include "document/statuspanels.h"
#include "engine/templates.h"
#include "engine/undo.h"
#include "definitions/views.h"

namespace tavix::testing {

// Latin text as key strokes, anything else as an input method commits it;
// each character to into, or without it to whatever has the focus then.
// False when nothing had the focus.
inline bool TypeText(const QString& text, QWidget* into = nullptr) {
    for (QChar c : text) {
        QWidget* to = into ? into : QApplication::focusWidget();
        if (!to) return false;
        if (c.unicode() < 0x80) {
            QTest::keyClicks(to, QString(c));
        } else {
            QInputMethodEvent im(QString(), {});
            im.setCommitString(QString(c));
            QApplication::sendEvent(to, &im);
        }
        QApplication::processEvents();
    }
    return true;
}

// Builds in memory what the document window tests stand on, and a frame that stores settings and
// counts calls. MakeDefinitions fills a definition set, Installation ties that set to the engine,
// recalculation, settings, prompt and undo stack through one AppContext, and WriteEstimate writes
// a sample file against the same set. The path of such a file goes to FakeFrame through Open or
// New, which prepare the request a window reads. The six-column order of Col is shared by records,
// class columns, views and the written estimate, so a change to it must be made in all of them.
inline void SubstituteFonts() {
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
}

class FakeFrame : public DocumentFrame {
public:
    DocumentRequest request;
    StatusPanels panels;
    bool windowMenu = false, toolBar = true, statusBar = true;
    bool preview = false;  // the frame's preview mode
    int windows = 1;
    int newCalls = 0, openCalls = 0, closeCalls = 0;
    // The window the commands act on; the fixtures set it when they make one.
    // Held as a QWidget: a window being destroyed is a QWidget by then, and
    // is never cast to a DocumentWindow.
    QPointer<QWidget> active;
    // Declared after the request, panels, flags and active, so these exist when the table receives
    // the frame and are still there when it is destroyed.
    std::unique_ptr<CommandTable> commands = std::make_unique<CommandTable>(*this);

    const DocumentRequest& Request() const override { return request; }
    CommandTable& Commands() override { return *commands; }
    // (A window being destroyed is no longer one.)
    DocumentWindow* ActiveDocumentWindow() const override { return qobject_cast<DocumentWindow*>(active.data()); }
    // Further open windows besides the active one (drops between windows).
    std::vector<QPointer<DocumentWindow>> others;
    DocumentWindow* WindowOf(const Document* doc) const override {
        if (DocumentWindow* a = ActiveDocumentWindow(); a && a->HoldsDocument(doc)) return a;
        for (const QPointer<DocumentWindow>& w : others)
            if (w && w->HoldsDocument(doc)) return w.data();
        return nullptr;
    }
    // Whether the command's shared action is enabled now.
    bool Enabled(const char* command) {
        commands->UpdateState();
        QAction* a = commands->Action(command);
        return a && a->isEnabled();
    }
    StatusPanels* Panels() override { return &panels; }
    void SetWindowMenuVisible(bool on) override { windowMenu = on; }
    bool ToolBarVisible() const override { return toolBar; }
    bool StatusBarVisible() const override { return statusBar; }
    void SetToolBarVisible(bool on) override { toolBar = on; }
    void SetStatusBarVisible(bool on) override { statusBar = on; }
    QSize ClientSize() const override { return QSize(800, 600); }
    int DocumentWindowCount() const override { return windows; }
    void NewChild() override { ++newCalls; }
    void OpenChild() override { ++openCalls; }
    void CloseFrame() override { ++closeCalls; }
    void MenusChanged() override {}
    bool InPreviewMode() const override { return preview; }

    void Open(const QString& path) {
        // Starts from a blank request, so RequestNew or a template left by an earlier New cannot
        // carry over.
        request = {};
        request.RequestFile = path;
        // The match is case-sensitive: "a.rst" gives kind 1, "a.RST" gives 0.
        request.RequestKind = path.endsWith(QLatin1String(".rst")) ? 1 : 0;
        // A kind 1 file is also named as its own template; New leaves the template to its caller
        // instead.
        if (request.RequestKind == 1) request.RequestTemplate = path;
    }
    void New(const QString& path, const QString& templ = {}) {
        request = {};
        request.RequestFile = path;
        request.RequestKind = path.endsWith(QLatin1String(".rst")) ? 1 : 0;
        request.RequestTemplate = templ;
        request.RequestNew = true;
    }
};

// Answers parameters from a table and records what was asked.
class TablePrompt : public ParameterPrompt {
public:
    // An entry holding nullopt is handed back as nullopt, which differs from having no entry at
    // all.
    std::map<std::string, std::optional<std::string>> answers;
    std::vector<std::string> asked;
    std::optional<std::string> Ask(const std::string& name, bool) override {
        // Recorded before the lookup, so names without an answer appear too, and repeated
        // questions appear repeatedly, in order.
        asked.push_back(name);
        auto it = answers.find(name);
        // A name missing from the table is answered with an empty string, not nullopt.
        return it == answers.end() ? std::optional<std::string>(std::string()) : it->second;
    }
};

// Columns: 0 名称, 1 規格, 2 数量, 3 単価, 4 金額, 5 備考.
enum Col { Name = 0, Standard = 1, Qty = 2, Price = 3, Amount = 4, Note = 5 };

// The record has six values to match Col. An empty formula leaves Amount without one, and Kind is
// left for the caller to set.
inline std::unique_ptr<TData> Template(const std::string& name, const std::string& formula = {}) {
    auto r = NewRecord(6);
    r->SetValues(Name, name);
    if (!formula.empty()) r->SetFormulas(Amount, formula);
    return r;
}

inline TCtrl Ctrl(char kind, int left, int top, int width, int height, const std::string& field = {},
                  const std::string& caption = {}) {
    TCtrl c;
    c.Kind = kind;
    c.Left = left;
    c.Top = top;
    // Edges and sizes are both stored and must agree: left 120 with width 200 gives Right 320.
    c.Right = left + width;
    c.Bottom = top + height;
    c.Width = width;
    c.Height = height;
    c.Field = field;
    c.Caption = caption;
    c.BackColor = 0x00FFFFFF;
    return c;
}

// treeClasses: how many of the three classes exist (1 gives a one-node document).
inline std::unique_ptr<TDefinitionSet> MakeDefinitions(int treeClasses = 3) {
    auto set = std::make_unique<TDefinitionSet>();
    Definitions& d = set->Defs;
    // This order must match Col, whose values index these columns.
    for (const char* n : {"名称", "規格", "数量", "単価", "金額", "備考"}) {
        TClass c;
        c.FieldName = n;
        c.ValueType = (std::string(n) == "数量" || std::string(n) == "単価" || std::string(n) == "金額") ? 1 : 0;
        d.ClassDef.Columns.push_back(c);
    }
    const char* titles[] = {"総括書", "共有", "予備"};
    // treeClasses must stay within 0 to 3, the length of titles. The row, sheet and view tables
    // below are not shortened with it.
    for (int i = 0; i < treeClasses; ++i) {
        TTreeClass t;
        t.Name = titles[i];
        t.Title = titles[i];
        // Index 1 is the shared class, numbered 2 in the Tree fields below; its caption takes two
        // columns, as in 足場 with 単管.
        t.CaptionCols = i == 1 ? std::vector<int>{Name, Standard} : std::vector<int>{Name};
        d.TreeClasses.push_back(t);
    }
    TSmfPair pair;
    pair.Title = "金額";
    pair.Child = pair.Parent = "金額";
    pair.ChildCol = pair.ParentCol = Amount;
    pair.Width = 10;
    d.SummaryMap.Pairs.push_back(pair);
    TSmfPair pair2 = pair;
    pair2.Title = "数量";
    pair2.ChildCol = pair2.ParentCol = Qty;
    pair2.Width = 6;
    d.SummaryMap.Pairs.push_back(pair2);

    // Row kinds: 0 everywhere, 1 the shared class only, 2 class 1 at level 2.
    struct K { const char* title; int tree, level; } rows[] = {{"一般", 0, 0}, {"共有行", 2, 0}, {"明細行", 1, 2}};
    for (const K& k : rows) {
        TDataDef def;
        def.Title = k.title;
        def.Tree = k.tree;
        def.Level = k.level;
        def.Templates.push_back(Template(""));
        d.RowDefs.push_back(std::move(def));
    }
    // Sheet kinds: 0 class 1 at level 1 (one total row), 1 everywhere (two), 2 class 1 at level 2.
    struct S { const char* title; int tree, level; std::vector<const char*> totals; } sheets[] = {
        {"総括計", 1, 1, {"総合計"}}, {"内訳", 0, 0, {"小計", "合計"}}, {"明細内訳", 1, 2, {"計"}}};
    for (const S& s : sheets) {
        TDataDef def;
        def.Title = s.title;
        def.Tree = s.tree;
        def.Level = s.level;
        for (const char* t : s.totals) {
            def.Templates.push_back(Template(t));
            // Marks the template as a total, the same Kind that WriteEstimate gives its 小計, 合計 and
            // 総合計 records.
            def.Templates.back()->Kind = 1;
        }
        // Counted after the loop has added the totals: 1 for 総括計, 2 for 内訳, 1 for 明細内訳.
        def.TemplateCount = static_cast<int>(def.Templates.size());
        d.SheetDefs.push_back(std::move(def));
    }

    // Views: 全表示 for class 1, 共有用 for class 2, 明細 for class 1 at level 2.
    struct V { const char* name; int tree, level; } views[] = {{"全表示", 1, 0}, {"共有用", 2, 0}, {"明細", 1, 2}};
    for (const V& v : views) {
        TView view;
        view.Name = v.name;
        view.Tree = v.tree;
        view.Level = v.level;
        // The views share these three columns and differ in name, tree and level; the last value
        // of each item is the column index.
        view.Items = {{"名称", "名称", 3, 10, Name}, {"数量", "数量", 3, 6, Qty}, {"金額", "金額", 3, 10, Amount}};
        set->Views.Views.push_back(view);
    }

    Layout& l = set->Layout;
    l.FormCtrls.push_back(Ctrl('0', 10, 10, 100, 20, {}, "件名"));
    TCtrl name = Ctrl('1', 120, 10, 200, 20, "名称");
    name.Ctl3d = '1';
    l.FormCtrls.push_back(name);
    TCtrl amount = Ctrl('1', 120, 40, 100, 20, "金額");
    amount.Format = "#,##0";
    amount.Align = '1';
    l.FormCtrls.push_back(amount);
    l.TitleCtrls.push_back(Ctrl('1', 5, 4, 150, 20, "名称"));
    // Called once the controls and definitions are filled, since it works with both.
    ApplyLayoutTemplates(l, d);
    // Needs the finished column list; DocBuilder::Write later puts this header into the file.
    set->DefaultHeader = BuildDefaultHeader(d.ClassDef);
    return set;
}

// Everything a window needs, alive for the test.
struct Installation {
    // Members are destroyed in reverse order, so recalc goes before the engine it was built on,
    // and the definitions outlast both.
    std::unique_ptr<TDefinitionSet> defs;
    std::unique_ptr<FormulaEngine> engine;
    std::unique_ptr<Recalc> recalc;
    TSettings settings;
    TablePrompt prompt;
    UndoStack undo;
    AppContext ctx;

    explicit Installation(int treeClasses = 3) : defs(MakeDefinitions(treeClasses)) {
        engine = std::make_unique<FormulaEngine>(defs->Defs);
        recalc = std::make_unique<Recalc>(*engine);
        // The context holds plain pointers to these members, so an Installation must stay where it
        // was built and outlive whatever uses ctx.
        ctx.Settings = &settings;
        ctx.Defs = defs.get();
        ctx.Engine = engine.get();
        ctx.Recalculation = recalc.get();
        ctx.Prompt = &prompt;
        ctx.Undo = &undo;
    }
};

// Builds a document record by record, then writes it.
class DocBuilder {
public:
    // The document takes ownership; the returned pointer is for adjusting the record before Write,
    // as WriteEstimate does with Link and the format. Column numbers in values must be below 6,
    // and parentSeq 0 makes a root.
    TData* Add(int seq, int parentSeq, int kind, std::vector<std::pair<int, std::string>> values, int serial = 0) {
        auto r = NewRecord(6);
        r->Seq = seq;
        r->ParentSeq = parentSeq;
        r->Kind = kind;
        r->Serial = serial;
        for (auto& [c, v] : values) r->SetValues(c, v);
        return doc.Append(std::move(r));
    }
    bool Write(const TDefinitionSet& defs, const QString& path) {
        // Done here, when the records are all in, so Add need not be followed by any linking call.
        LinkRecords(doc);
        // The path is converted to the file system's encoding, which matters for names outside
        // ASCII.
        return WriteDocument(doc, defs.DefaultHeader, defs.Defs.ClassDef, QFile::encodeName(path).toStdString()).ok;
    }
    Document doc;
};

// The estimate, three levels below the summary:
//   総括書 (1): 建築工事 (3) [躯体 (5) [鉄筋 (7), 型枠 (8)], 仕上 (6)], 設備工事 (4, linked to 足場)
//   共有 (2): 足場 単管 (9) [足場材 (11)]
//   予備 (10): no rows
inline bool WriteEstimate(const TDefinitionSet& defs, const QString& path, bool withSpare = true) {
    DocBuilder b;
    b.Add(1, 0, 0, {{Name, "総括書"}}, 1);
    // Amounts add up through the levels: 1200 + 800 gives 2000 for 躯体, and with 1000 for 仕上 that
    // gives 3000.
    b.Add(3, 1, 0, {{Name, "建築工事"}, {Amount, "3000"}});
    b.Add(5, 3, 0, {{Name, "躯体"}, {Amount, "2000"}});
    b.Add(7, 5, 0, {{Name, "鉄筋"}, {Qty, "2"}, {Amount, "1200"}});
    b.Add(8, 5, 0, {{Name, "型枠"}, {Qty, "1"}, {Amount, "800"}});
    // Total rows follow their siblings and take numbers from 20 up, apart from the ordinary rows.
    b.Add(23, 5, 1, {{Name, "小計"}});
    b.Add(24, 5, 1, {{Name, "合計"}, {Amount, "2000"}});
    b.Add(6, 3, 0, {{Name, "仕上"}, {Amount, "1000"}});
    b.Add(21, 3, 1, {{Name, "小計"}});
    b.Add(22, 3, 1, {{Name, "合計"}, {Amount, "3000"}});
    TData* linked = b.Add(4, 1, 0, {{Name, "設備工事"}});
    // The link is a Seq number, so it can name 足場 before that record is added below.
    linked->Link = 9;
    // A fixed value, not the sum of the rows above; seven digits let the format's grouping show,
    // as 1,234,567.
    TData* total = b.Add(20, 1, 1, {{Name, "総合計"}, {Qty, "3"}, {Amount, "1234567"}});
    total->SetFormats(Amount, "#,##0");
    b.Add(2, 0, 0, {{Name, "共有"}}, 2);
    b.Add(9, 2, 0, {{Name, "足場"}, {Standard, "単管"}});
    b.Add(11, 9, 0, {{Name, "足場材"}});
    // Without it the file has two roots, although the default definitions still list three
    // classes.
    if (withSpare) b.Add(10, 0, 0, {{Name, "予備"}}, 3);
    return b.Write(defs, path);
}

}  // namespace tavix::testing
