// The frame window: menus with merge groups, the tool bar, the document
// windows' area, the status bar panels, and the commands that bring
// documents in (new, open).
#pragma once

#include <functional>
#include <optional>
#include <vector>
#include <memory>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>

#include "document/commands/command.h"
#include "document/documentframe.h"
#include "definitions/settings.h"
#include "output/windows/reportcommands.h"
#include "reference/master.h"

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QToolBar;
class QToolButton;

namespace tavix {

class DocumentWindow;
class SearchControl;
class TDM;
class TNewDoc;
class TPreviewMode;
class TReportPreview;
class TReplace;
class TSearch;

class TMDIForm : public QMainWindow, public DocumentFrame {
    Q_OBJECT
public:
    using WindowFactory = std::function<DocumentWindow*(TMDIForm&)>;

    TMDIForm(TSettings& settings, QWidget* parent = nullptr);
    ~TMDIForm() override;

    // The main program wires these in after start-up loading.
    void SetWindowFactory(WindowFactory factory) { factory_ = std::move(factory); }
    // Row and sheet kinds for the tool bar's drop-down menus (after loading).
    void FillKindMenus(const QStringList& rowKinds, const QStringList& sheetKinds);

    // Caption, icon and home page item from the branding values (or the
    // product's own when unbranded); start-up calls it once they are read.
    void ApplyBranding();

    // Where the frame starts on the primary screen.
    void PlaceOnScreen(const QSize& screen);

    // Opens the given path as the open command would, without a dialog.
    void OpenPath(const QString& path);
    // Opens a window for a request made elsewhere (a recovery copy to
    // restore); false when none was made (the path is open already: said so).
    bool OpenRequest(const DocumentRequest& request);
    // The open document windows in creation order.
    QList<DocumentWindow*> DocumentWindows() const;
    DocumentWindow* ActiveDocument() const;
    QToolButton* Button(const QString& name) const;
    QMenu* KindMenu(bool sheets) const { return sheets ? sheetKinds_ : rowKinds_; }
    QMdiArea* MdiArea() const { return mdi_; }

    // The drop-down list of a field, while one is open (the application hook closes it).
    void SetDropDownList(QWidget* list) override { dropDown_ = list; }
    QWidget* DropDownList() const { return dropDown_; }

    // The table reference window, made once after loading (the frame's child):
    // テーブル参照 shows it and it inserts into the current document window;
    // テーブル参照(&T)... reloads it after the groups were edited.
    void SetReferenceWindow(TMaster* master);
    TMaster* ReferenceWindow() const { return master_; }
    bool HasReferenceWindow() const override { return master_ != nullptr; }

    // What the preview and print commands need besides the active window
    // (definitions, settings, the system database's INFO; tests add their
    // renderer and printer). Asked each time, so a database reopened in
    // between is the one read. Unset: the commands do nothing.
    using ReportEnvironmentSource = std::function<ReportEnvironment()>;
    void SetReportEnvironment(ReportEnvironmentSource source) { reportEnvironment_ = std::move(source); }
    // The preview shown in preview mode; null outside it.
    TReportPreview* ShownPreview() const;
    bool InPreviewMode() const override;

    // DocumentFrame
    const DocumentRequest& Request() const override { return request_; }
    CommandTable& Commands() override { return *commands_; }
    DocumentWindow* ActiveDocumentWindow() const override { return ActiveDocument(); }
    DocumentWindow* WindowOf(const Document* doc) const override;
    StatusPanels* Panels() override { return panels_; }
    void SetWindowMenuVisible(bool visible) override;
    bool ToolBarVisible() const override;
    bool StatusBarVisible() const override;
    void SetToolBarVisible(bool visible) override;
    void SetStatusBarVisible(bool visible) override;
    QSize ClientSize() const override;
    int DocumentWindowCount() const override;
    void NewChild() override;
    void OpenChild() override;
    void CloseFrame() override { close(); }
    void TileWindows() override;
    void CascadeWindows() override;
    void ShowHelp() override;
    void ShowHomePage() override;
    void ShowAbout() override;
    void MenusChanged() override { RebuildMenuBar(); }
    DocumentWindow* BringDocumentToFront(const Document* doc) override;

    TNewDoc* NewDocDialog() const { return newDoc_; }

    // The search and replace dialogs, created once at start-up: the frame
    // opens them, runs F3 and Shift+F3, and hands their requests to the
    // active document window.
    void SetSearchDialogs(TSearch* search, TReplace* replace);

    // The data module, after loading: the settings dialogs (options, column
    // sets, data source, user information) read and change its definitions
    // and databases. Their commands stay disabled without it.
    void SetDataModule(TDM* dm);
    bool HasDataModule() const override { return dm_ != nullptr; }
    // The progress panel: in the status bar's place while the data source's
    // tables are linked.
    QProgressBar* ProgressBar() const { return progress_; }
    // Closes every document window, last to first; false when one was kept open.
    bool CloseAllDocuments();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void BuildToolBar();
    void RebuildMenuBar();
    void AddCommands(QMenu* menu, const std::vector<std::optional<CommandId>>& ids);
    void CreateDocumentWindow();
    bool IsOpen(const QString& path) const;
    void SubWindowActivated(QMdiSubWindow* sub);
    // Handlers of the commands whose work lies outside the document window.
    void BindCommands();
    void SaveActiveAsHtml();
    void ShowReferenceWindow();
    void EditReferenceGroups();
    // The settings dialogs (mdiform_settings.cpp).
    void ShowOptions();
    void EditColumnSets();
    void SetDataSource();
    void EditUserInfo();
    void ShowProgressPanel(bool shown);
    // The preview and print commands on the active window's selected sheet.
    void PreviewReport();
    void PrintReport();
    // Every modified document's recovery copy, written now.
    void WriteRecoveryCopies();
    void PreviewLeft();

    TSettings& settings_;
    WindowFactory factory_;
    DocumentRequest request_;
    QMdiArea* mdi_;
    QToolBar* toolBar_;
    StatusPanels* panels_;
    QProgressBar* progress_;
    TNewDoc* newDoc_;
    QMenu* rowKinds_;
    QMenu* sheetKinds_;
    QList<QMenu*> ownGroup5_;
    QList<QMenu*> group9_;
    QMenu* windowMenu_ = nullptr;
    QHash<QString, QToolButton*> buttons_;
    std::unique_ptr<CommandTable> commands_;
    QPointer<QWidget> dropDown_;
    QPointer<TMaster> master_;
    QPointer<DocumentWindow> lastActive_;
    std::unique_ptr<SearchControl> searchControl_;
    QPointer<TSearch> search_;
    QPointer<TReplace> replace_;
    TDM* dm_ = nullptr;
    bool statusBarWasHidden_ = false;  // while the progress panel stands in its place
    ReportEnvironmentSource reportEnvironment_;
    TPreviewMode* previewMode_ = nullptr;
    // The tool bar's check mark while preview mode has the bars away.
    bool toolBarBeforePreview_ = true;
    QPointer<QMdiSubWindow> previewWindow_;
};

// The application hook's test for a press while a drop-down list is open:
// true when the press is outside the list (a point exactly at the list's
// width or height from its corner still counts as inside).
bool PressClosesDropDown(const QPoint& globalPos, const QRect& listGlobalRect, bool addressedToList);

}  // namespace tavix
