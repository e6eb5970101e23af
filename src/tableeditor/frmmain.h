// frmMain: the frame of Tavixed, "Table Editor". It opens the data database
// at load, keeps the table chooser and the table windows, and closes the
// database when it unloads.
#pragma once

#include <QList>
#include <QMainWindow>

#include "definitions/database.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace tavix::tableeditor {

class TfrmOpen;
class TfrmTable;

inline constexpr char MainCaption[] = "Table Editor";

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(const QString& programFolder, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The start: placement on the screen, the data database, the table list
    // and the icon. Database errors are reported and the start goes on.
    void FormLoad();

    // How a data source that needs a login asks for it (a dialog unless set).
    void SetLoginPrompt(LoginPrompt prompt);

    const QString& ProgramFolder() const;
    TDBConnection& Db();
    TfrmOpen* frmOpen() const;
    QList<TfrmTable*> TableWindows() const;
    TfrmTable* ActiveTable() const;
    // Opens the table at list position index in a new window and marks it
    // open; nullptr when the table could not be read.
    TfrmTable* OpenTable(int index);

    QMdiArea* mdiArea;
    QMenu* mnuTable;
    QAction* T_OPEN;
    QAction* T_CLOSE;
    QAction* T_SP;
    QAction* T_EXIT;
    QMenu* mnuWindow;
    QAction* W_H;
    QAction* W_V;
    QAction* W_C;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void T_OPENClick();
    void T_CLOSEClick();
    void T_EXITClick();
    void W_HClick();
    void W_VClick();
    void W_CClick();
    void mnuWindowPopup();
    bool FormQueryUnload();
    void FormUnload();

    void OpenDataDatabase();
    QList<QMdiSubWindow*> ArrangedWindows() const;

    QString folder_;
    TDBConnection db_;
    TfrmOpen* frmOpen_;
    LoginPrompt login_;
    QList<QAction*> windowList_;
    bool unloaded_ = false;
};

}  // namespace tavix::tableeditor
