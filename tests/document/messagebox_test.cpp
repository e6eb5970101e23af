// The parent of message boxes and modal dialogs: the active modal window,
// else a window of the program that stays above the others, else the
// caller's window; the box above it, its own parent back afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "document/messagebox.h"

using namespace tavix;

namespace {

struct Seen {
    QWidget* parent = nullptr;
    bool onTop = false;
};

// Records the parent of the modal window that shows next, then closes it.
void WhenModal(Seen& seen) {
    QTimer::singleShot(0, [&seen] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_TRUE(modal);
        seen.parent = modal->parentWidget();
        seen.onTop = modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
    });
}

TEST(DialogParent, TheModalWindowThenAWindowOnTopThenTheCallersWindow) {
    QWidget document;
    QWidget* inner = new QWidget(&document);
    document.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&document));
    EXPECT_EQ(DialogParent(inner), &document);
    EXPECT_EQ(DialogParent(nullptr), QApplication::activeWindow());

    // A list that never takes the keyboard is no parent; a hidden window on top neither.
    QWidget list(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    list.show();
    QDialog search(&document, Qt::Dialog | Qt::WindowStaysOnTopHint);
    EXPECT_EQ(DialogParent(inner), &document);
    // Shown, the window on top is the parent, active or not.
    search.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&search));
    QApplication::setActiveWindow(&document);
    EXPECT_EQ(DialogParent(inner), &search);
    // A tool window of the frame counts as well.
    search.hide();
    QWidget reference(&document, Qt::Tool);
    reference.show();
    EXPECT_EQ(DialogParent(inner), &reference);
    reference.hide();
    search.show();

    // Inside a modal dialog, that dialog.
    QDialog modal(&document);
    QWidget* during = nullptr;
    QTimer::singleShot(0, [&] {
        during = DialogParent(inner);
        modal.reject();
    });
    modal.exec();
    EXPECT_EQ(during, &modal);
}

TEST(DialogParent, BoxesAndDialogsOpenAboveTheWindowOnTop) {
    QWidget document;
    document.show();
    QDialog search(&document, Qt::Dialog | Qt::WindowStaysOnTopHint);
    search.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&search));

    // A message box asked for by the document window.
    Seen box;
    WhenModal(box);
    ShowMessage(&document, QStringLiteral("検索文字列 'x' は見つかりませんでした。"));
    EXPECT_EQ(box.parent, &search);
    EXPECT_TRUE(box.onTop);

    // A dialog of the document window, run through ExecDialog: above the
    // search dialog while it shows, the document's again afterwards.
    QDialog dialog(&document);
    const Qt::WindowFlags flags = dialog.windowFlags();
    Seen seen;
    WhenModal(seen);
    EXPECT_EQ(ExecDialog(dialog), QDialog::Rejected);
    EXPECT_EQ(seen.parent, &search);
    EXPECT_TRUE(seen.onTop);
    EXPECT_EQ(dialog.parentWidget(), &document);
    EXPECT_EQ(dialog.windowFlags(), flags);

    // Nothing on top: the dialog keeps its parent and its flags.
    search.hide();
    WhenModal(seen);
    ExecDialog(dialog);
    EXPECT_EQ(seen.parent, &document);
    EXPECT_FALSE(seen.onTop);
}

}  // namespace
