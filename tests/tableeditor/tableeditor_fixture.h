// What the Tavixed window tests share: the message recorder that answers in
// place of the dialogs, real key and mouse input, and the table chooser
// driven while it runs modally.
#pragma once

#include <QApplication>
#include <QInputMethodEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "definitions/tablemodel.h"
#include "tableeditor/datagrid.h"
#include "tableeditor/frmmain.h"
#include "tableeditor/frmopen.h"
#include "tableeditor/frmtable.h"
#include "tableeditor/messages.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tavix::tableeditor::testing {

// Answers every message from a queue (Ok, or Yes, when it is empty) and keeps
// what was asked.
class MessageRecorder {
public:
    MessageRecorder() {
        previous_ = SetMessageHandler([this](const MessageRequest& r) {
            asked.push_back(r);
            if (!answers.empty()) {
                const MsgAnswer a = answers.front();
                answers.pop_front();
                return a;
            }
            return r.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
        });
    }
    ~MessageRecorder() { SetMessageHandler(std::move(previous_)); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    QStringList Texts() const {
        QStringList t;
        for (const MessageRequest& r : asked) t << r.text;
        return t;
    }

    std::vector<MessageRequest> asked;
    std::deque<MsgAnswer> answers;

private:
    MessageHandler previous_;
};

inline void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The widget that has the keyboard, else fallback.
inline QWidget* KeyTarget(QWidget* fallback) {
    QWidget* w = QApplication::focusWidget();
    return w ? w : fallback;
}

inline void Key(QWidget* fallback, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(KeyTarget(fallback), key, modifiers);
    Settle();
}

// ASCII as key strokes; anything else as an input method composes it (a
// preedit text) and commits it, each to the widget that has the keyboard.
inline void Type(QWidget* fallback, const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(KeyTarget(fallback), QString(c));
        } else {
            QInputMethodEvent preedit(QString(c), {});
            QApplication::sendEvent(KeyTarget(fallback), &preedit);
            Settle();
            QInputMethodEvent commit(QString(), {});
            commit.setCommitString(QString(c));
            QApplication::sendEvent(KeyTarget(fallback), &commit);
        }
        Settle();
    }
}

inline void ClickCell(TDataGrid* grid, int row, int column) {
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    Settle();
}

inline void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    Settle();
}

inline QString Cell(TfrmTable* form, int row, int column) {
    return form->Recordset()->data(form->Recordset()->index(row, column)).toString();
}

// Runs act while the chooser is up (modal), then makes sure it is down.
inline void WithChooser(TfrmMain& main, const std::function<void(TfrmOpen&)>& act) {
    bool ran = false;
    QTimer::singleShot(0, &main, [&] {
        TfrmOpen& dialog = *main.frmOpen();
        ran = true;
        EXPECT_TRUE(dialog.isVisible());
        act(dialog);
        if (dialog.isVisible()) dialog.reject();
    });
    main.T_OPEN->trigger();
    Settle();
    EXPECT_TRUE(ran);
    // The frame is the active window again once the chooser is down.
    QApplication::setActiveWindow(&main);
    Settle();
}

inline QListWidgetItem* Entry(TfrmOpen& dialog, const QString& name) {
    const QList<QListWidgetItem*> items = dialog.lstTable->findItems(name, Qt::MatchExactly);
    return items.isEmpty() ? nullptr : items.first();
}

inline void ClickEntry(TfrmOpen& dialog, const QString& name) {
    QListWidgetItem* item = Entry(dialog, name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    QTest::mouseClick(dialog.lstTable->viewport(), Qt::LeftButton, {},
                      dialog.lstTable->visualItemRect(item).center());
    Settle();
}

// Opens the named table through the menu: a click on its entry, then "開く".
inline TfrmTable* OpenByMenu(TfrmMain& main, const QString& name) {
    const qsizetype before = main.TableWindows().size();
    WithChooser(main, [&](TfrmOpen& dialog) {
        ClickEntry(dialog, name);
        Click(dialog.cmdOpen);
    });
    const QList<TfrmTable*> windows = main.TableWindows();
    if (windows.size() != before + 1) return nullptr;
    TfrmTable* form = windows.last();
    form->dbgrdTable->setFocus();
    Settle();
    return form;
}

inline QMdiSubWindow* WindowOf(TfrmTable* form) { return qobject_cast<QMdiSubWindow*>(form->parentWidget()); }

}  // namespace tavix::tableeditor::testing
