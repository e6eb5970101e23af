// The controls of a document window, built once by the window and owned by
// Qt's parent chain; the window and its handlers reach them through one
// member.
#pragma once

#include <vector>

class QFrame;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolButton;
class QWidget;

namespace tavix {

class SheetGrid;
class TFieldText;
class TInputEdit;
class TSheetTree;

struct DocumentWidgets {
    QWidget* tabHeadPanel = nullptr;  // the tab control: tabs, pages and the filler under them
    QTabBar* tabHead = nullptr;
    QStackedWidget* Notebook1 = nullptr;
    QFrame* HSplit = nullptr;
    QWidget* Notebase = nullptr;
    QWidget* pnlSlip = nullptr;
    QWidget* pnlTree = nullptr;
    TSheetTree* Outline1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* pnlSheet = nullptr;
    QFrame* pnlTitle = nullptr;
    SheetGrid* Grid = nullptr;
    QTabBar* TabSet1 = nullptr;
    QFrame* pnlFoot = nullptr;
    TInputEdit* edtInp = nullptr;
    TInputEdit* edtFInp = nullptr;
    TInputEdit* edtTInp = nullptr;
    QFrame* pnlRef = nullptr;
    QToolButton* btnRef = nullptr;
    QFrame* pnlRef2 = nullptr;
    QToolButton* btnRef2 = nullptr;
    QTimer* Timer2 = nullptr;

    // The summary form's and the title panel's field editors.
    std::vector<TFieldText*> FormTexts;
    std::vector<TFieldText*> TitleTexts;
    int formTop_ = 0, formBottom_ = 0;  // smallest top and largest bottom of the summary form
    bool formHasControls_ = false;

    // The filler under the summary form takes the page's height the form
    // leaves, so that the form stays at the top.
    void FitFormFoot();
};

}  // namespace tavix
