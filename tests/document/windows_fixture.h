// Document windows on one frame and one journal, shown and activated as the
// user would meet them, for the mouse, clipboard and drag-and-drop tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include "document/inspection.h"
#include "document/mdichild.h"
#include "document/messagebox.h"
#include "document/sheetgrid.h"
#include "document/sheettree.h"
#include "mdichild_fixture.h"
#include "reference/dragpayload.h"

namespace tavix::testing {

class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SubstituteFonts();
        ASSERT_TRUE(dir.isValid());
        SetMessageHandler([this](const MessageRequest& m) {
            messages.push_back(m.text);
            icons.push_back(m.icon);
            return MsgAnswer::Ok;
        });
        // A drag would run an event loop of its own: tests that drag catch it.
        SetDragRunner([](QDrag&, Qt::DropActions, Qt::DropAction) {
            ADD_FAILURE() << "a drag started";
            return Qt::IgnoreAction;
        });
    }
    void TearDown() override {
        SetMessageHandler({});
        SetDragRunner({});
        windows.clear();
    }

    // Opens the document write makes as a new window and makes it the active one.
    TMDIChild* Open(const QString& name, const std::function<bool(const QString&)>& write) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(write(path));
        frame.Open(path);
        std::unique_ptr<TMDIChild> w(TMDIChild::Create(frame, inst.ctx));
        if (!w) {
            ADD_FAILURE() << "no window for " << name.toStdString();
            return nullptr;
        }
        w->resize(800, 600);
        w->show();
        windows.push_back(std::move(w));
        frame.others.clear();
        for (auto& o : windows) frame.others.push_back(o.get());
        Activate(windows.back().get());
        return windows.back().get();
    }
    // A breakdown "明細" under the summary with rows <prefix>1 .. <prefix>n,
    // 数量 = their number; owners lists the rows (1-based) that own a
    // one-row breakdown "sub<k>" of their own.
    TMDIChild* OpenRows(const QString& name, int n, std::vector<int> owners = {}, const std::string& prefix = "r") {
        return Open(name, [&, n, owners, prefix](const QString& p) {
            DocBuilder b;
            b.Add(1, 0, 0, {{Name, "総括書"}}, 1);
            b.Add(2, 1, 0, {{Name, "明細"}});
            b.Add(3, 2, 1, {{Name, "計"}});
            b.Add(4, 1, 0, {{Name, "別表"}});
            b.Add(5, 4, 0, {{Name, "別表行"}});
            for (int i = 1; i <= n; ++i) {
                b.Add(100 + i, 2, 0, {{Name, prefix + std::to_string(i)}, {Qty, std::to_string(i)}}, i);
                if (std::find(owners.begin(), owners.end(), i) != owners.end()) {
                    b.Add(1000 + i, 100 + i, 0, {{Name, "sub" + std::to_string(i)}, {Qty, "7"}});
                    b.Add(2000 + i, 100 + i, 1, {{Name, "小計"}});
                }
            }
            return b.Write(*inst.defs, p);
        });
    }
    // The window becomes the active one, as a click on it makes it.
    void Activate(TMDIChild* w) {
        frame.active = w;
        QApplication::setActiveWindow(w);
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w, 2000));
    }
    static TSheetNode* Node(TMDIChild* w, const QString& text) {
        for (QTreeWidgetItemIterator it(Inspect(w).Tree()); *it; ++it)
            if ((*it)->text(0) == text) return dynamic_cast<TSheetNode*>(*it);
        return nullptr;
    }
    // Shows the sheet of that node with the focus on the grid.
    static TData* Select(TMDIChild* w, const QString& node) {
        TSheetNode* n = Node(w, node);
        EXPECT_TRUE(n) << node.toStdString();
        if (!n) return nullptr;
        Inspect(w).Tree()->setCurrentItem(n);
        Inspect(w).Grid()->setFocus();
        QApplication::processEvents();
        return Inspect(w).SelectedSheet();
    }
    static std::vector<std::string> Names(const TData* sheet) {
        std::vector<std::string> out;
        for (const TData* p = sheet ? sheet->Rows : nullptr; p; p = p->Next) out.push_back(p->Values(Name));
        return out;
    }
    static std::vector<int> Serials(const TData* sheet) {
        std::vector<int> out;
        for (const TData* p = sheet ? sheet->Rows : nullptr; p; p = p->Next) out.push_back(p->Serial);
        return out;
    }
    static QPoint RowNumber(TMDIChild* w, int row) { return Inspect(w).Grid()->cellRect(0, row).center(); }
    static QPoint CellCentre(TMDIChild* w, int col, int row) { return Inspect(w).Grid()->cellRect(col, row).center(); }

    Installation inst;
    FakeFrame frame;
    QTemporaryDir dir;
    QStringList messages;
    std::vector<MsgIcon> icons;
    std::vector<std::unique_ptr<TMDIChild>> windows;
};

}  // namespace tavix::testing
