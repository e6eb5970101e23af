// The settings dialogs run from the real frame's menus on a copy of the
// sample installation, chosen and answered with the keyboard and the mouse:
// オプション (documents stay open, settings and masks written only on OK and
// read at once), ユーザー情報設定 (INFO), 表示列 and データソースの設定 (every
// document closed first, a save question answered キャンセル stopping the
// command before its dialog; the column sets reloaded and the table reference
// window re-initialised afterwards, nothing left holding the user database).
// The switch to a real server is datasource_frame_pg_test.cpp.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

#include "../qt_printers.h"
#include "definitions/database.h"
#include "document/inspection.h"
#include "document/sheetgrid.h"
#include "engine/encoding.h"
#include "settings_frame_fixture.h"
#include "shell/datasourcedialog.h"
#include "shell/fcol.h"
#include "shell/fcolitem.h"
#include "shell/finfo.h"
#include "shell/fmask.h"
#include "shell/foption.h"

#ifdef TAVIX_SAMPLE_DIR

using namespace tavix;
using namespace tavix::testing;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Keeps the order and any duplicates of the mask list, so comparing two results with == also
// notices a row that was moved or added twice.
Pairs MaskPairs(const std::vector<TMaskClass>& masks) {
    Pairs p;
    for (const TMaskClass& m : masks) p.emplace_back(m.MaskClass, m.Condition);
    return p;
}

// Lists the texts in tab order. Hidden tabs are included, because count() covers them too.
QStringList TabTexts(const QTabBar* tabs) {
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i) out << tabs->tabText(i);
    return out;
}

// Replaces the text by key strokes instead of setText(), so the edit reacts as it does to a user.
// The focus comes first because Key and Type are given no widget. Delete clears the selected old
// text before the new one is typed.
void Retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    Key(Qt::Key_Delete);
    Type(text);
}

// Picks an entry by stepping with the arrow keys from wherever the combo stands. One of the two
// loops runs, or neither if the entry is already current: from index 3 to target 1 it is Up twice.
// They end when the index reaches target, so the combo needs the focus before the first key.
void Choose(QComboBox* combo, const QString& text) {
    const int target = combo->findText(text);
    // findText() gives -1 for a text that is not in the list. The assertion then leaves this
    // helper before any key is sent, but not the calling test.
    ASSERT_GE(target, 0) << text.toStdString();
    combo->setFocus();
    while (combo->currentIndex() < target) Key(Qt::Key_Down);
    while (combo->currentIndex() > target) Key(Qt::Key_Up);
}

// Adds grid helpers to the fixture and holds no state of its own. OnSheetPage brings the grid up
// and focuses it; EnterStep then measures the Enter move on that same grid, before and after a
// settings dialog.
class SettingsInFrame : public SettingsFrame {
protected:
    // The sheet page of w with the grid's cursor on its first cell of row 1.
    SheetGrid* OnSheetPage(TMDIChild* w) {
        // Page 1 is the sheet page. The tab is clicked at its centre, as a user would switch
        // pages.
        QTabBar* pages = Inspect(w).PageTabs();
        QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(1).center());
        SheetGrid* grid = Inspect(w).Grid();
        // FixedCols and FixedRows are counts, so used as zero-based indexes they name the first
        // cell after the headings. The click goes to the viewport because cellRect() is in its
        // coordinates, and it has to bring the focus to the grid as well.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->cellRect(SheetGrid::FixedCols, SheetGrid::FixedRows).center());
        EXPECT_EQ(QApplication::focusWidget(), grid);
        return grid;
    }
    // Enter in the grid: where the cursor goes from where it was.
    static QPoint EnterStep(SheetGrid* grid) {
        // The window is activated again because a dialog may have run since the last call, and the
        // key needs a focused grid in an active window.
        Activate(grid->window());
        // Starting from the same cell every time makes the result a plain offset of columns and
        // rows: (1, 0) is a step to the right, (0, 1) a step down.
        grid->setCurrentCell(SheetGrid::FixedCols, SheetGrid::FixedRows);
        grid->setFocus();
        Key(Qt::Key_Return);
        return grid->currentCell() - QPoint(SheetGrid::FixedCols, SheetGrid::FixedRows);
    }
};

// Makes the same edits in two passes over one open document. The cancel pass comes first and has
// to leave everything as loaded, so the OK pass starts from the same files, masks and settings.
TEST_F(SettingsInFrame, OptionsFromTheToolsMenuWriteOnlyOnOkAndTheOpenDocumentFollows) {
    TMDIChild* w = OpenSampleEstimate();
    ASSERT_TRUE(w);
    SheetGrid* grid = OnSheetPage(w);
    ASSERT_EQ(EnterStep(grid), QPoint(1, 0));  // ENTER=right
    // Both files are kept as raw bytes, so the cancel pass would also notice a rewrite that
    // changes just the layout or the line ends.
    const QByteArray ini = Bytes("TAVIX.INI"), masks = Bytes("MASK.PSF");
    const Pairs loaded = MaskPairs(dm_.Defs().Defs.Masks);
    ASSERT_EQ(loaded, (Pairs{{"数量", "単位='式'"}}));

    // The same changes twice: キャンセル drops them, OK keeps them.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "キャンセル");
        // The checks inside the handler run only if the dialog appears. The flag, new in each
        // pass, keeps a command that opens nothing from passing unnoticed.
        bool shown = false;
        // The handler is set up before the menu command, because the dialog is modal and FromMenu
        // comes back after it has closed. For the same reason it can refer to locals of this pass.
        WhenShown<TfrmOption>([&](TfrmOption* o) {
            shown = true;
            EXPECT_EQ(o->windowTitle(), "オプション");
            EXPECT_EQ(o->parentWidget(), frame_.get());
            // One dialog class serves two menu commands and shows different pages for each. Here
            // page 0 is offered and page 2 is hidden; the data source command has it the other way
            // round.
            EXPECT_TRUE(o->tabs->isTabVisible(0));
            EXPECT_FALSE(o->tabs->isTabVisible(2));
            // The arrow key moves the check within the radio group, from right to down, without a
            // click.
            o->rdoRight->setFocus();
            Key(Qt::Key_Up);
            EXPECT_TRUE(o->rdoDown->isChecked());
            QTabBar* tabs = o->tabs->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
            // Space toggles the box, which starts checked; that is why SamePage is expected to be
            // false after OK.
            o->chkSamePage->setFocus();
            Key(Qt::Key_Space);
            Retype(o->edtFirstPage, "5");
            // This inner handler has to be ready before btnAdd is clicked, since the click returns
            // once the mask dialog is closed. The list then holds two rows: the loaded mask for 数量
            // and the new one for 単価.
            WhenShown<TfrmMask>([&](TfrmMask* m) {
                Choose(m->cmbField, "単価");
                m->edtCondition->setFocus();
                Type("単価=0");
                QTest::mouseClick(m->btnOk, Qt::LeftButton);
            });
            QTest::mouseClick(o->btnAdd, Qt::LeftButton);
            ASSERT_EQ(o->lstMask->topLevelItemCount(), 2);
            if (ok) {
                QTest::mouseClick(o->btnOk, Qt::LeftButton);
            } else {
                Activate(o);  // back from the mask dialog, as a window manager does
                Key(Qt::Key_Escape);
            }
        });
        FromMenu(Qt::Key_T, Qt::Key_O);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(messages_.isEmpty()) << Texts().join('\n').toStdString();
        // The document stays open either way.
        EXPECT_EQ(frame_->DocumentWindowCount(), 1);
        EXPECT_EQ(frame_->ActiveDocument(), w);
        // After キャンセル the files, the masks in memory, the setting and the behaviour of the open
        // grid are checked separately, as a change could leak into one of them alone.
        if (!ok) {
            EXPECT_EQ(Bytes("TAVIX.INI"), ini);
            EXPECT_EQ(Bytes("MASK.PSF"), masks);
            EXPECT_EQ(MaskPairs(dm_.Defs().Defs.Masks), loaded);
            EXPECT_TRUE(settings_.MoveRight);
            EXPECT_EQ(EnterStep(grid), QPoint(1, 0));
            continue;
        }
        EXPECT_EQ(Setting("SYSTEM", "ENTER"), "bottom");
        EXPECT_EQ(Setting("PRINTER", "ECO"), "false");
        EXPECT_EQ(Setting("PRINTER", "DEFAULT"), "5");
        EXPECT_EQ(Setting("PRINTER", "TOPPAGE"), "true");
        std::string expected;
        // The expected file is written here as UTF-8 and converted, because MASK.PSF is stored in
        // code page 932. It has a header line, tabs between columns and CRLF after each line; the
        // loaded row stays first and the new one follows.
        ASSERT_TRUE(Utf8ToCp932("MASKCLASS\tCONDITION\r\n数量\t単位='式'\r\n単価\t単価=0\r\n", expected));
        EXPECT_EQ(Bytes("MASK.PSF").toStdString(), expected);
        // Printing reads the masks of the file just written, the window the new Enter move.
        EXPECT_EQ(MaskPairs(dm_.Defs().Defs.Masks), (Pairs{{"数量", "単位='式'"}, {"単価", "単価=0"}}));
        EXPECT_EQ(dm_.Defs().MaskHeader, (std::vector<std::string>{"MASKCLASS", "CONDITION"}));
        EXPECT_EQ(settings_.FirstPage, 5);
        EXPECT_FALSE(settings_.SamePage);
        // The same window, not reopened, now moves down on Enter, so it picks up the changed
        // setting while it is open.
        EXPECT_EQ(EnterStep(grid), QPoint(0, 1));
    }
}

// Cancels first and saves second. The cancelled pass leaves the table as it was, so one snapshot
// taken before the loop serves as the base for both passes.
TEST_F(SettingsInFrame, UserInformationFromTheFileMenuSavesIntoInfo) {
    const QStringList before = Column("SELECT VALUE FROM INFO ORDER BY SERIAL");
    ASSERT_EQ(before.size(), 5);
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "保存" : "ｷｬﾝｾﾙ");
        bool shown = false;
        WhenShown<TfrmInfo>([&](TfrmInfo* d) {
            shown = true;
            EXPECT_EQ(d->windowTitle(), "ユーザー情報設定");
            EXPECT_EQ(d->grdInfo->currentRow(), 0);
            // The dialog opens with the first value already being edited, so the editor is found
            // through the focus. Selecting its text first makes the typed name replace the old
            // value instead of joining it.
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_TRUE(editor);
            editor->selectAll();
            Type("株式会社フレーム");
            Key(Qt::Key_Return);
            EXPECT_EQ(d->grdInfo->currentRow(), 1);
            QTest::mouseClick(save ? d->btnSave : d->btnCancel, Qt::LeftButton);
        });
        FromMenu(Qt::Key_F, Qt::Key_I);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(messages_.isEmpty()) << Texts().join('\n').toStdString();
        // Saving may change the first value by SERIAL and no other; the remaining four are
        // compared with the snapshot as well.
        QStringList now = before;
        if (save) now[0] = QStringLiteral("株式会社フレーム");
        EXPECT_EQ(Column("SELECT VALUE FROM INFO ORDER BY SERIAL"), now);
    }
}

// A save question answered キャンセル keeps the document and the files and
// runs no dialog; the reference window keeps its records.
TEST_F(SettingsInFrame, ACancelledSaveQuestionStopsColumnSetsAndDataSource) {
    TMDIChild* w = OpenSampleEstimate();
    ASSERT_TRUE(w);
    // The records are shown once before the commands and later read with Shown(), without another
    // click. A reference window that had been initialised again would be empty and fail the
    // comparison.
    const QStringList records = RecordsOf(QStringLiteral("マスター/労務"));
    ASSERT_FALSE(records.isEmpty());
    const QByteArray ini = Bytes("TAVIX.INI"), system = Bytes("TAVIX.db"), user = Bytes("USER.db");
    const struct {
        const char* what;
        Qt::Key menu, item;
    } commands[] = {{"表示列", Qt::Key_G, Qt::Key_C}, {"データソースの設定", Qt::Key_T, Qt::Key_S}};
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        messages_.clear();
        // The question is asked for a changed document, so the flag is set anew for each command.
        // The messages are cleared too, so that the single one counted below belongs to this
        // command.
        Inspect(w).SetModified(true);
        answer_ = MsgAnswer::Cancel;
        QStringList dialogs;
        QTimer watch;
        // No dialog is expected, so there is no class or title to wait for. The timer also fires
        // inside a modal dialog's event loop, where it notes the title and rejects the dialog; an
        // unwanted one then fails the test instead of blocking it.
        QObject::connect(&watch, &QTimer::timeout, [&dialogs] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (d && d->isVisible()) {
                dialogs << d->windowTitle();
                d->reject();
            }
        });
        watch.start(5);
        FromMenu(c.menu, c.item);
        watch.stop();
        EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(", ").toStdString();
        ASSERT_EQ(messages_.size(), 1);
        EXPECT_EQ(messages_[0].buttons, MsgButtons::YesNoCancel);
        EXPECT_EQ(frame_->DocumentWindowCount(), 1);
        EXPECT_EQ(Bytes("TAVIX.INI"), ini);
        EXPECT_EQ(Bytes("TAVIX.db"), system);
        EXPECT_EQ(Bytes("USER.db"), user);
        EXPECT_EQ(Shown(), records);
    }
    // The cancelled question left the document marked as changed. The flag is cleared before the
    // fixture destroys the frame.
    Inspect(w).SetModified(false);
}

TEST_F(SettingsInFrame, ColumnSetsCloseTheDocumentsAndTheReopenedOneShowsTheEditedSets) {
    TMDIChild* w = OpenSampleEstimate();
    ASSERT_TRUE(w);
    // The tab texts are taken now because the command closes this document. They are the base for
    // the tabs expected after reopening, and w is not used again after the command.
    const QStringList tabs = TabTexts(Inspect(w).ViewTabs());
    ASSERT_TRUE(tabs.contains("標準")) << tabs.join(", ").toStdString();
    Inspect(w).SetModified(true);
    answer_ = MsgAnswer::No;  // the save question: close without saving

    bool shown = false;
    WhenShown<TCol>([&](TCol* d) {
        shown = true;
        // The documents are already closed when the dialog appears, so no open window shows a
        // column set while it is being edited.
        EXPECT_EQ(frame_->DocumentWindowCount(), 0);
        EXPECT_EQ(d->windowTitle(), "表示列グループの管理");
        d->lstGroup->setFocus();
        Key(Qt::Key_Home);  // the cursor alone selects nothing
        Key(Qt::Key_Down);
        Key(Qt::Key_Up);
        ASSERT_EQ(d->edtName->text(), "標準");
        // Set up before btnEdit is clicked, as the set's dialog is modal inside this one.
        // AddMode() being false shows that the existing set was opened and not a new one.
        WhenShown<TColItem>([&](TColItem* item) {
            EXPECT_FALSE(item->AddMode());
            Retype(item->edtGroup, "標準明細");
            QTest::mouseClick(item->btnSave, Qt::LeftButton);
        });
        QTest::mouseClick(d->btnEdit, Qt::LeftButton);
        Activate(d);  // back from the set's dialog, as a window manager does
        d->lstGroup->setFocus();
        Key(Qt::Key_Down);
        ASSERT_EQ(d->edtName->text(), "コード付");
        // The save question was answered before this dialog opened, so the answer can be changed
        // here for the delete question. The messages therefore arrive in the order save question,
        // then delete question.
        answer_ = MsgAnswer::Yes;  // 削除 asks first
        QTest::mouseClick(d->btnDelete, Qt::LeftButton);
        QTest::mouseClick(d->btnClose, Qt::LeftButton);
    });
    FromMenu(Qt::Key_G, Qt::Key_C);
    ASSERT_TRUE(shown);
    ASSERT_EQ(messages_.size(), 2) << Texts().join('\n').toStdString();
    EXPECT_EQ(messages_[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(messages_[1].text, "表示列情報  'コード付' を削除します。\nよろしいですか？");
    EXPECT_EQ(frame_->DocumentWindowCount(), 0);
    // The renamed set keeps its place by SERIAL, and the deleted one is gone from the table.
    EXPECT_EQ(Column("SELECT NAME FROM COL ORDER BY SERIAL"), (QStringList{"標準明細", "総括", "共有一覧"}));

    // Reloaded: the program's sets are the tables' now.
    std::vector<std::string> names;
    for (const TView& v : dm_.Defs().Views.Views) names.push_back(v.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"標準明細", "総括", "共有一覧"}));
    TMDIChild* again = OpenSampleEstimate();
    ASSERT_TRUE(again);
    QStringList expected = tabs;
    // The pattern is anchored because replaceInStrings() works on parts of strings; without the
    // anchors a tab that merely contains 標準 would be altered too.
    expected.replaceInStrings(QRegularExpression("^標準$"), "標準明細");
    expected.removeAll("コード付");
    EXPECT_EQ(TabTexts(Inspect(again).ViewTabs()), expected);
}

TEST_F(SettingsInFrame, DataSourceCancelledUncheckedAndUnreachable) {
    ASSERT_TRUE(WriteConnectFile(Path("CONNECT.DLK"), TConnectFile{"ODBC;DSN=old;", {{"材料", "材料"}}}));
    ASSERT_TRUE(settings_.WriteSetting("SYSTEM", "CONNECT", "true"));
    settings_.UseDataSource = true;
    ASSERT_TRUE(OpenSampleEstimate());
    const QStringList records = RecordsOf(QStringLiteral("マスター/労務"));
    ASSERT_FALSE(records.isEmpty());
    const QByteArray ini = Bytes("TAVIX.INI"), dlk = Bytes("CONNECT.DLK");
    auto localDatabase = [&] {
        EXPECT_FALSE(dm_.Db().UsingDataSource());
        EXPECT_EQ(QFileInfo(dm_.Db().UserDbPath()).fileName(), "USER.db");
        EXPECT_FALSE(QFile::exists(Path("CONNECT.DLK")));
        EXPECT_EQ(Setting("SYSTEM", "CONNECT"), "false");
        EXPECT_FALSE(settings_.UseDataSource);
        // Re-initialised: the groups read again, no group's records until one is chosen.
        EXPECT_TRUE(Shown().isEmpty());
        EXPECT_EQ(TopGroups(), QStringList{"マスター"});
        EXPECT_EQ(RecordsOf(QStringLiteral("マスター/労務")), records);
        EXPECT_TRUE(ConnectionsInUse().isEmpty()) << ConnectionsInUse().join('\n').toStdString();
        EXPECT_FALSE(frame_->ProgressBar()->isVisible());
        EXPECT_TRUE(frame_->statusBar()->isVisible());
    };

    // キャンセル: the documents are closed, nothing else changes; the
    // reference window's query stays open.
    WhenShown<TfrmOption>([&](TfrmOption* o) {
        EXPECT_EQ(o->windowTitle(), "データソースの設定");
        EXPECT_FALSE(o->tabs->isTabVisible(0));
        EXPECT_TRUE(o->tabs->isTabVisible(2));
        EXPECT_TRUE(o->chkConnect->isChecked());
        o->chkConnect->setFocus();
        Key(Qt::Key_Space);
        Key(Qt::Key_Escape);
    });
    FromMenu(Qt::Key_T, Qt::Key_S);
    EXPECT_EQ(frame_->DocumentWindowCount(), 0);
    EXPECT_TRUE(messages_.isEmpty()) << Texts().join('\n').toStdString();
    EXPECT_EQ(Bytes("TAVIX.INI"), ini);
    EXPECT_EQ(Bytes("CONNECT.DLK"), dlk);
    EXPECT_EQ(Shown(), records);

    // Unchecked and OK: the link file goes, CONNECT=false, USER.db again.
    WhenShown<TfrmOption>([&](TfrmOption* o) {
        o->chkConnect->setFocus();
        Key(Qt::Key_Space);
        EXPECT_FALSE(o->chkConnect->isChecked());
        QTest::mouseClick(o->btnOk, Qt::LeftButton);
    });
    FromMenu(Qt::Key_T, Qt::Key_S);
    EXPECT_TRUE(messages_.isEmpty()) << Texts().join('\n').toStdString();
    {
        SCOPED_TRACE("unchecked");
        localDatabase();
    }

    // A source that cannot be reached: the chooser's connect text, the login
    // prompt given up, the warning, and the local database kept.
    bool chosen = false, loginAsked = false;
    WhenShown<TfrmOption>([&](TfrmOption* o) {
        EXPECT_FALSE(o->chkConnect->isChecked());
        o->chkConnect->setFocus();
        Key(Qt::Key_Space);
        QTest::mouseClick(o->btnOk, Qt::LeftButton);
    });
    WhenShown<TDataSourceDialog>([&](TDataSourceDialog* d) {
        chosen = true;
        Retype(d->edtConnect, "DSN=tavix-no-such-source");
        WhenTitled(QStringLiteral("データソースへのログイン"), [&](QDialog*) {
            loginAsked = true;
            Key(Qt::Key_Escape);
        });
        Key(Qt::Key_Return);
    });
    FromMenu(Qt::Key_T, Qt::Key_S);
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(loginAsked);
    ASSERT_EQ(messages_.size(), 1) << Texts().join('\n').toStdString();
    // The reason follows on a second line.
    EXPECT_TRUE(messages_[0].text.startsWith("データ ソースの設定に失敗しました。\n")) << messages_[0].text.toStdString();
    EXPECT_GT(messages_[0].text.trimmed().count('\n'), 0);
    EXPECT_EQ(messages_[0].icon, MsgIcon::Warning);
    {
        SCOPED_TRACE("unreachable");
        localDatabase();
    }
}

// A data source the program can reach in every run: a copy of USER.db with
// its top group and one labour row changed, through unixODBC's SQLite
// driver. Its tables come from the driver's own list (no catalogue query
// works on it); the progress panel stands in the hidden status bar's place
// while they are linked, and the status bar is hidden again after.
TEST_F(SettingsInFrame, DataSourceLinksAnSqliteSourceWithTheProgressPanel) {
    const QString server = Path("server.db");
    ASSERT_TRUE(QFile::copy(Path("USER.db"), server));
    QStringList serverTables;
    {
        // The block ends the life of the connection object and its query before removeDatabase()
        // is called. Qt would otherwise warn that the connection is still in use, which is the
        // very text ConnectionsInUse looks for at the end.
        QSqlDatabase s = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("server-setup"));
        s.setDatabaseName(server);
        ASSERT_TRUE(s.open());
        QSqlQuery q(s);
        ASSERT_TRUE(q.exec("UPDATE sysfilter SET groupname = 'サーバー' WHERE parent = 0"));
        ASSERT_TRUE(q.exec("UPDATE 労務 SET 品名 = 'サーバー床工' WHERE コード = 'L-01'"));
        serverTables = s.tables();
        // Assigning an empty query releases the finished statement before the connection is
        // closed.
        q = QSqlQuery();
        s.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("server-setup"));
    // The table lists are compared as sorted lists, so the order in which a driver names its
    // tables does not matter.
    serverTables.sort();
    ASSERT_TRUE(OpenSampleEstimate());
    const QStringList local = RecordsOf(QStringLiteral("マスター/労務"));
    ASSERT_FALSE(local.isEmpty());
    FromMenu(Qt::Key_V, Qt::Key_S);  // 表示 → ステータス バー: hidden
    ASSERT_FALSE(frame_->statusBar()->isVisible());

    // One snapshot for each change of the progress value. The states are recorded during the
    // command and checked afterwards, because the progress display is gone again by the time
    // FromMenu returns.
    struct Step {
        int value, maximum;
        bool bar, panels, statusBar;
    };
    std::vector<Step> steps;
    QProgressBar* bar = frame_->ProgressBar();
    // The slot runs directly inside setValue(), so it sees the widgets as they are at that moment
    // of the linking.
    QObject::connect(bar, &QProgressBar::valueChanged, frame_.get(), [&](int v) {
        steps.push_back({v, bar->maximum(), bar->isVisible(), frame_->Panels()->isVisible(),
                         frame_->statusBar()->isVisible()});
    });
    WhenShown<TfrmOption>([](TfrmOption* o) {
        EXPECT_FALSE(o->chkConnect->isChecked());
        o->chkConnect->setFocus();
        Key(Qt::Key_Space);
        QTest::mouseClick(o->btnOk, Qt::LeftButton);
    });
    const QString connect = QStringLiteral("DRIVER={SQLite3};Database=") + server;
    WhenShown<TDataSourceDialog>([&](TDataSourceDialog* d) {
        Retype(d->edtConnect, connect);
        Key(Qt::Key_Return);
    });
    FromMenu(Qt::Key_T, Qt::Key_S);
    EXPECT_EQ(frame_->DocumentWindowCount(), 0);
    ASSERT_EQ(messages_.size(), 1) << Texts().join('\n').toStdString();
    EXPECT_EQ(messages_[0].text, "データ ソースを設定しました。");
    EXPECT_EQ(messages_[0].icon, MsgIcon::Information);
    EXPECT_EQ(Setting("SYSTEM", "CONNECT"), "true");
    EXPECT_TRUE(settings_.UseDataSource);
    TConnectFile link;
    ASSERT_TRUE(ReadConnectFile(Path("CONNECT.DLK"), link));
    // The link file stores the typed connect text behind the prefix ODBC;, although the chooser
    // was given the text without it.
    EXPECT_EQ(link.Connect, QStringLiteral("ODBC;") + connect);
    QStringList linked;
    for (const TLinkedTable& t : link.Tables) {
        EXPECT_EQ(t.SourceTableName, t.Name);
        linked << t.Name;
    }
    linked.sort();
    // Equal lists mean that each table of the source was linked once, under its own name, with
    // none left out or added.
    EXPECT_EQ(linked, serverTables);
    ASSERT_TRUE(dm_.Db().UsingDataSource());

    // Without this check the loop below would pass on an empty list, as if the progress had been
    // shown.
    ASSERT_FALSE(steps.empty());
    for (const Step& s : steps) {
        EXPECT_TRUE(s.bar);
        EXPECT_FALSE(s.panels);
        // The status bar is visible during the linking although it was hidden from the menu
        // before; the panels are hidden meanwhile and the bar stands alone. The maximum is the
        // number of tables, so the last value equals it when all are linked.
        EXPECT_TRUE(s.statusBar);
        EXPECT_EQ(s.maximum, serverTables.size());
    }
    EXPECT_EQ(steps.back().value, serverTables.size());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(frame_->statusBar()->isVisible());
    // A widget counts as visible only while its parents are, so the status bar is switched on
    // again before the panels are checked.
    FromMenu(Qt::Key_V, Qt::Key_S);
    EXPECT_TRUE(frame_->Panels()->isVisible());

    // Re-initialised on the source: its groups and its rows.
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(TopGroups(), QStringList{"サーバー"});
    const QStringList codes = RecordsOf(QStringLiteral("サーバー/労務"));
    // The changed row kept its コード, since the update touched 品名 alone, so the first column matches
    // the local one. The next check is what tells the two databases apart.
    EXPECT_EQ(codes, local);
    bool serverRow = false;
    // Looks through all the columns of the rows already shown, so the test does not depend on
    // where 品名 stands in the grid.
    for (int c = 0; c < master_->grdMaster->model()->columnCount(); ++c) serverRow |= Shown(c).contains("サーバー床工");
    EXPECT_TRUE(serverRow);
    EXPECT_TRUE(ConnectionsInUse().isEmpty()) << ConnectionsInUse().join('\n').toStdString();

    // And back: USER.db's groups again.
    messages_.clear();
    WhenShown<TfrmOption>([](TfrmOption* o) {
        EXPECT_TRUE(o->chkConnect->isChecked());
        o->chkConnect->setFocus();
        Key(Qt::Key_Space);
        QTest::mouseClick(o->btnOk, Qt::LeftButton);
    });
    FromMenu(Qt::Key_T, Qt::Key_S);
    EXPECT_TRUE(messages_.isEmpty()) << Texts().join('\n').toStdString();
    EXPECT_FALSE(dm_.Db().UsingDataSource());
    EXPECT_FALSE(QFile::exists(Path("CONNECT.DLK")));
    // The changes were made in the copy, so USER.db still has its own group name and the same
    // records as at the start.
    EXPECT_EQ(TopGroups(), QStringList{"マスター"});
    EXPECT_EQ(RecordsOf(QStringLiteral("マスター/労務")), local);
    EXPECT_TRUE(ConnectionsInUse().isEmpty()) << ConnectionsInUse().join('\n').toStdString();
}

}  // namespace

#endif  // TAVIX_SAMPLE_DIR
