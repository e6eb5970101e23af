// Tavixed's windows on a real SQLite installation, driven with key and mouse
// events; every check of an edit reads the database file itself.
#include "tableeditor_fixture.h"
#include "../accessible_walk.h"

#include "definitions/database.h"
#include "definitions/profile.h"
#include "tableeditor/datacontrol.h"
#include "tableeditor/startup.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>

namespace tavix::tableeditor::testing {
namespace {

class TableEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteSetting("CONNECT", "false");
        Run(R"(CREATE TABLE "MSysObjects" (id INTEGER))");
        Run(R"(CREATE TABLE "材料" (コード TEXT PRIMARY KEY, 品名 TEXT NOT NULL, 単価 INTEGER CHECK (単価 >= 0)))");
        Run(R"(INSERT INTO "材料" VALUES ('M-101', 'タイルカーペット', 4200), ('M-102', 'ビニル床タイル', 2800),
               ('M-103', 'フリーアクセスフロア', 8600))");
        Run("CREATE TABLE 単位 (順序 INTEGER, 単位 TEXT)");
        Run("INSERT INTO 単位 VALUES (1, '式'), (2, '㎡')");
        Run("CREATE TABLE msysconf (x TEXT)");
        Run("CREATE TABLE odd (rowid TEXT, oid TEXT, _rowid_ TEXT)");
        Run("INSERT INTO odd VALUES ('a', 'b', 'c')");
    }
    void TearDown() override {
        main_.reset();
        if (QSqlDatabase::contains(Other())) {
            QSqlDatabase::database(Other(), false).close();
            QSqlDatabase::removeDatabase(Other());
        }
    }

    QString File(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    void WriteSetting(const QString& key, const QString& value) {
        ASSERT_TRUE(WriteProfileString(File("TAVIX.INI"), "SYSTEM", key, value));
    }
    QString Other() const { return QStringLiteral("te-other-%1").arg(quintptr(this)); }
    // The database file as another program sees it.
    QSqlDatabase OtherDb() {
        if (!QSqlDatabase::contains(Other())) {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", Other());
            db.setDatabaseName(File("USER.db"));
            db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
            EXPECT_TRUE(db.open());
        }
        return QSqlDatabase::database(Other(), false);
    }
    void Run(const QString& sql) {
        QSqlQuery q(OtherDb());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    QStringList Column(const QString& sql) {
        QStringList values;
        QSqlQuery q(OtherDb());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        while (q.next()) values << (q.value(0).isNull() ? QString("<null>") : q.value(0).toString());
        return values;
    }

    TfrmMain& Start() {
        main_ = std::make_unique<TfrmMain>(dir_.path());
        main_->FormLoad();
        main_->show();
        QApplication::setActiveWindow(main_.get());
        main_->activateWindow();
        Settle();
        return *main_;
    }
    QStringList ListNames() const {
        QStringList names;
        for (int i = 0; i < main_->frmOpen()->lstTable->count(); ++i) names << main_->frmOpen()->lstTable->item(i)->text();
        return names;
    }

    QTemporaryDir dir_;
    MessageRecorder messages_;
    std::unique_ptr<TfrmMain> main_;
};

TEST(TableEditorStartup, ProgramFolder) {
    QTemporaryDir program;
    QTemporaryDir work;
    QTemporaryDir other;
    const QString programDir = program.path();
    const QString withoutIni = work.path();
    QFile ini(QDir(programDir).filePath("tavix.ini"));  // found whatever its letter case
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.close();
    EXPECT_EQ(ProgramFolderFor(other.path(), programDir, withoutIni), QDir(other.path()).absolutePath());
    EXPECT_EQ(ProgramFolderFor(QString(), programDir, withoutIni), QDir(programDir).absolutePath());
    EXPECT_EQ(ProgramFolderFor(QString(), withoutIni, other.path()), QDir(other.path()).absolutePath());
}

TEST(TableEditorStartup, ConnectSettingIsReadIntoSixtyFourCharacters) {
    QTemporaryDir dir;
    const QString ini = QDir(dir.path()).filePath("TAVIX.INI");
    EXPECT_EQ(ReadConnectSetting(dir.path()), "");
    ASSERT_TRUE(WriteProfileString(ini, "SYSTEM", "CONNECT", "True"));
    EXPECT_EQ(ReadConnectSetting(dir.path()), "True");
    ASSERT_TRUE(WriteProfileString(ini, "SYSTEM", "CONNECT", QString(100, u'x')));
    EXPECT_EQ(ReadConnectSetting(dir.path()), QString(63, u'x'));
}

TEST(TableEditorStartup, ErrorReport) {
    const QSqlError driver("unable to open", "file is not a database", QSqlError::ConnectionError, "26");
    EXPECT_EQ(ErrorReportText(ReportOf(driver, "unused", "/i/USER.db")),
              "Error #26\n    file is not a database\n    (Source: /i/USER.db)");
    EXPECT_EQ(ErrorReportText(ReportOf(QSqlError(), "見つかりません", "/i/USER.db")),
              "Error #0\n    見つかりません\n    (Source: /i/USER.db)");
}

TEST_F(TableEditorTest, StartsWithItsCaptionMenusPlaceAndTableList) {
    // An icon file of the installation becomes the window's icon.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(QImageWriter(File("PRODUCT.ICO"), "ico").write(image));
    TfrmMain& main = Start();
    EXPECT_TRUE(messages_.asked.empty()) << messages_.Texts().join("|").toStdString();
    EXPECT_EQ(main.windowTitle(), "Table Editor");
    EXPECT_FALSE(main.windowIcon().isNull());

    const QRect screen = main.screen()->geometry();
    EXPECT_EQ(main.geometry(), QRect(screen.x() + qRound(screen.width() * 0.025), screen.y() + qRound(screen.height() * 0.025),
                                     qRound(screen.width() * 0.95), qRound(screen.height() * 0.95)));

    QStringList menus;
    for (QAction* a : main.menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, QStringList({"ﾃｰﾌﾞﾙ(&T)", "ｳｨﾝﾄﾞｳ(&W)"}));
    QStringList items;
    for (QAction* a : main.mnuTable->actions()) items << (a->isSeparator() ? QString("-") : a->text());
    EXPECT_EQ(items, QStringList({"開く(&O)...", "閉じる(&C)", "-", "Table Editor を終了する(&X)"}));
    items.clear();
    for (QAction* a : main.mnuWindow->actions()) items << a->text();
    EXPECT_EQ(items, QStringList({"上下に並べて表示(&H)", "左右に並べて表示(&V)", "重ねて表示(&C)"}));

    // A system table is hidden; a name that only looks like one is not.
    EXPECT_EQ(ListNames(), QStringList({"材料", "単位", "msysconf", "odd"}));
    for (int i = 0; i < main.frmOpen()->Count(); ++i) EXPECT_FALSE(main.frmOpen()->IsOpen(i));
    // Nothing to close yet.
    main.T_CLOSE->trigger();
    EXPECT_TRUE(main.isVisible());
}

TEST_F(TableEditorTest, WithoutAReadableIconFileTheWindowKeepsItsOwn) {
    ASSERT_TRUE(QApplication::windowIcon().isNull());
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present);
        if (present) {
            QFile bad(File("PRODUCT.ICO"));
            ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
            bad.write("not an icon");
        }
        TfrmMain& main = Start();
        EXPECT_TRUE(main.windowIcon().isNull());
        EXPECT_TRUE(messages_.asked.empty());
    }
}

TEST_F(TableEditorTest, StartReportsDatabaseErrorsAndGoesOn) {
    const struct {
        const char* what;
        const char* connect;
        bool userDb;      // USER.db holds the tables (else it is not a database)
        bool removeUser;  // no USER.db at all
        QStringList startsWith;  // each message, in order
        bool listed;
    } cases[] = {
        {"no USER.db", "false", true, true, {"Error #0\n    データベース・ファイルが見つかりません: "}, false},
        {"USER.db is no database", "false", false, false, {"Error #26\n"}, false},
        {"no link file", "True", true, false, {"Error #0\n    データベース・ファイルが見つかりません: ", "ローカル・データベースを使用します。"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        main_.reset();
        messages_.asked.clear();
        if (QSqlDatabase::contains(Other())) {
            QSqlDatabase::database(Other(), false).close();
            QSqlDatabase::removeDatabase(Other());
        }
        const QString user = File("USER.db");
        if (!c.userDb || c.removeUser) {
            QFile::rename(user, File("USER.keep"));
            if (!c.removeUser) {
                QFile bad(user);
                ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
                bad.write(QByteArray(4096, 'x'));
            }
        }
        WriteSetting("CONNECT", c.connect);
        TfrmMain& main = Start();
        ASSERT_EQ(messages_.asked.size(), size_t(c.startsWith.size())) << messages_.Texts().join("|").toStdString();
        for (qsizetype i = 0; i < c.startsWith.size(); ++i) {
            EXPECT_TRUE(messages_.asked[i].text.startsWith(c.startsWith[i])) << messages_.asked[i].text.toStdString();
            EXPECT_EQ(messages_.asked[i].buttons, MsgButtons::Ok);
        }
        if (c.startsWith[0].startsWith("Error #0")) {
            EXPECT_TRUE(messages_.asked[0].text.contains("(Source: " + dir_.path())) << messages_.asked[0].text.toStdString();
        }
        EXPECT_EQ(main.frmOpen()->Count() > 0, c.listed);
        EXPECT_TRUE(main.isVisible());
        main_.reset();
        if (QFile::exists(File("USER.keep"))) {
            QFile::remove(user);
            ASSERT_TRUE(QFile::rename(File("USER.keep"), user));
        }
    }
}

// A screen reader names the record buttons by what they do, not by their
// arrows, and finds a name on every control it can reach.
TEST_F(TableEditorTest, EveryReachableControlHasAName) {
    TfrmMain& main = Start();
    WithChooser(main, [&](TfrmOpen& dialog) {
        EXPECT_EQ(tavix::testing::UnnamedControls(&dialog).join(QStringLiteral("; ")).toStdString(), "");
    });
    TfrmTable* form = OpenByMenu(main, QStringLiteral("材料"));
    ASSERT_TRUE(form);
    EXPECT_EQ(tavix::testing::UnnamedControls(&main).join(QStringLiteral("; ")).toStdString(), "");
    auto name = [](QObject* o) { return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name); };
    EXPECT_EQ(name(form->datTable->btnFirst), QStringLiteral("先頭のレコード"));
    EXPECT_EQ(name(form->datTable->btnPrevious), QStringLiteral("前のレコード"));
    EXPECT_EQ(name(form->datTable->btnNext), QStringLiteral("次のレコード"));
    EXPECT_EQ(name(form->datTable->btnLast), QStringLiteral("最後のレコード"));
    EXPECT_EQ(name(form->datTable->btnAdd), QStringLiteral("追加"));
    EXPECT_EQ(name(form->dbgrdTable), QStringLiteral("レコード"));
    EXPECT_TRUE(name(form->lblStatus).startsWith(QStringLiteral("状態"))) << name(form->lblStatus).toStdString();
}

TEST_F(TableEditorTest, TheChooserOpensEachTableOnce) {
    TfrmMain& main = Start();
    WithChooser(main, [&](TfrmOpen& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "ﾃｰﾌﾞﾙを開く");
        EXPECT_EQ(dialog.cmdOpen->text(), "開く");
        EXPECT_EQ(dialog.cmdCancel->text(), "ｷｬﾝｾﾙ");
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
        // Centred on the screen, give or take the frame the window system adds.
        EXPECT_LE((dialog.geometry().center() - dialog.screen()->geometry().center()).manhattanLength(), 10);
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
        // The first table comes chosen, where the focus frame is.
        EXPECT_EQ(dialog.Selected(), 0);
        EXPECT_EQ(dialog.lstTable->currentRow(), 0);
        // Without a selection "開く" does nothing.
        dialog.lstTable->clearSelection();
        Click(dialog.cmdOpen);
        EXPECT_TRUE(dialog.isVisible());
        // The keyboard: Home picks the first entry, Enter presses "開く".
        QTest::keyClick(dialog.lstTable, Qt::Key_End);
        QTest::keyClick(dialog.lstTable, Qt::Key_Home);
        EXPECT_EQ(dialog.Selected(), 0);
        QTest::keyClick(dialog.lstTable, Qt::Key_Return);
        Settle();
        EXPECT_FALSE(dialog.isVisible());
    });
    ASSERT_EQ(main.TableWindows().size(), 1);
    TfrmTable* first = main.TableWindows()[0];
    EXPECT_EQ(first->windowTitle(), "材料");
    EXPECT_EQ(WindowOf(first)->windowTitle(), "材料");
    EXPECT_EQ(first->ListIndex(), 0);
    EXPECT_TRUE(main.frmOpen()->IsOpen(0));
    EXPECT_EQ(first->datTable->Caption(), "Data1");
    EXPECT_EQ(first->Recordset()->rowCount(), 3);

    // The same table again: the message, back in the chooser, no window.
    WithChooser(main, [&](TfrmOpen& dialog) {
        ClickEntry(dialog, "材料");
        Click(dialog.cmdOpen);
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(messages_.asked.size(), 1u);
        EXPECT_EQ(messages_.asked[0].text, "材料 は既に開いています。");
        EXPECT_EQ(messages_.asked[0].title, "確認");
        EXPECT_EQ(messages_.asked[0].icon, MsgIcon::Question);
        EXPECT_EQ(messages_.asked[0].buttons, MsgButtons::OkCancel);
        Click(dialog.cmdCancel);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(main.TableWindows().size(), 1);

    // A double-click opens.
    WithChooser(main, [&](TfrmOpen& dialog) {
        QListWidgetItem* item = Entry(dialog, "単位");
        ASSERT_NE(item, nullptr);
        const QPoint at = dialog.lstTable->visualItemRect(item).center();
        QTest::mouseClick(dialog.lstTable->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(dialog.lstTable->viewport(), Qt::LeftButton, {}, at);
        Settle();
    });
    ASSERT_EQ(main.TableWindows().size(), 2);
    EXPECT_EQ(main.TableWindows()[1]->windowTitle(), "単位");
    EXPECT_EQ(main.ActiveTable(), main.TableWindows()[1]);
}

TEST_F(TableEditorTest, ClosingAWindowFreesItsOwnEntry) {
    TfrmMain& main = Start();
    TfrmTable* materials = OpenByMenu(main, "材料");
    TfrmTable* units = OpenByMenu(main, "単位");
    ASSERT_TRUE(materials && units);
    // Another entry is picked in the chooser and left there.
    WithChooser(main, [&](TfrmOpen& dialog) {
        ClickEntry(dialog, "msysconf");
        Click(dialog.cmdCancel);
    });
    EXPECT_EQ(main.frmOpen()->Selected(), 2);
    main.mdiArea->setActiveSubWindow(WindowOf(materials));
    main.T_CLOSE->trigger();
    Settle();
    EXPECT_FALSE(main.frmOpen()->IsOpen(0));
    EXPECT_TRUE(main.frmOpen()->IsOpen(1));
    EXPECT_FALSE(main.frmOpen()->IsOpen(2));
    ASSERT_EQ(main.TableWindows().size(), 1);
    EXPECT_EQ(main.TableWindows()[0], units);
    // Free again: it opens.
    EXPECT_NE(OpenByMenu(main, "材料"), nullptr);
    EXPECT_TRUE(messages_.asked.empty()) << messages_.Texts().join("|").toStdString();
}

TEST_F(TableEditorTest, TypedValuesReachTheDatabaseWhenTheRowIsLeft) {
    TfrmMain& main = Start();
    TfrmTable* form = OpenByMenu(main, "材料");
    ASSERT_NE(form, nullptr);
    TDataGrid* grid = form->dbgrdTable;
    EXPECT_EQ(grid->currentIndex(), form->Recordset()->index(0, 0));
    Key(grid, Qt::Key_Right);
    Key(grid, Qt::Key_Right);
    Type(grid, "5000");
    EXPECT_TRUE(grid->IsEditing());
    Key(grid, Qt::Key_Return);
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_EQ(Cell(form, 0, 2), "5000");
    EXPECT_EQ(form->Recordset()->State(0), TTableModel::RowState::Edited);
    EXPECT_EQ(Column("SELECT 単価 FROM 材料 WHERE コード = 'M-101'"), QStringList({"4200"}));
    // Japanese text through the input method, in the same row.
    Key(grid, Qt::Key_Left);
    Type(grid, "タイル");
    Key(grid, Qt::Key_Return);
    Key(grid, Qt::Key_Down);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(Column("SELECT 品名 || ' ' || 単価 FROM 材料 WHERE コード = 'M-101'"), QStringList({"タイル 5000"}));
    EXPECT_EQ(form->Recordset()->State(0), TTableModel::RowState::Stored);
    // An open editor's text goes with the row when an arrow key leaves it.
    Type(grid, "Pタイル");
    Key(grid, Qt::Key_Up);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(Column("SELECT 品名 FROM 材料 WHERE コード = 'M-102'"), QStringList({"Pタイル"}));
    EXPECT_TRUE(messages_.asked.empty()) << messages_.Texts().join("|").toStdString();
}

TEST_F(TableEditorTest, ARefusedRowKeepsItsInputAndTheCursor) {
    TfrmMain& main = Start();
    TfrmTable* form = OpenByMenu(main, "材料");
    ASSERT_NE(form, nullptr);
    TDataGrid* grid = form->dbgrdTable;
    Key(grid, Qt::Key_Down);
    Type(grid, "M-101");
    Key(grid, Qt::Key_Return);
    Key(grid, Qt::Key_Down);
    ASSERT_EQ(messages_.asked.size(), 1u);
    // In Japanese with table, column and value; the database's own words as detail.
    EXPECT_EQ(messages_.asked[0].text, "テーブル「材料」の行を保存できません。\nコード 'M-101' は既に登録されています。");
    EXPECT_TRUE(messages_.asked[0].detail.contains("UNIQUE constraint failed: 材料.コード"))
        << messages_.asked[0].detail.toStdString();
    EXPECT_EQ(messages_.asked[0].icon, MsgIcon::Warning);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(Cell(form, 1, 0), "M-101");
    EXPECT_TRUE(form->StatusText().contains("Esc")) << form->StatusText().toStdString();
    EXPECT_EQ(Column("SELECT コード FROM 材料 ORDER BY rowid"), QStringList({"M-101", "M-102", "M-103"}));

    // A click on another row is refused the same way, selection and all.
    ClickCell(grid, 2, 1);
    EXPECT_EQ(messages_.asked.size(), 2u);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_FALSE(grid->selectionModel()->isSelected(form->Recordset()->index(2, 1)));
    // Nothing typed elsewhere can be lost: other rows do not edit.
    EXPECT_FALSE(form->Recordset()->flags(form->Recordset()->index(2, 1)) & Qt::ItemIsEditable);

    // Mended, the row goes in and the cursor moves on.
    Type(grid, "M-104");
    Key(grid, Qt::Key_Return);
    Key(grid, Qt::Key_Down);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(Column("SELECT コード FROM 材料 ORDER BY rowid"), QStringList({"M-101", "M-104", "M-103"}));
    EXPECT_TRUE(form->StatusText().isEmpty());

    // Escape drops a row's changes.
    Type(grid, "M-101");
    Key(grid, Qt::Key_Return);
    Key(grid, Qt::Key_Escape);
    EXPECT_EQ(Cell(form, 2, 0), "M-103");
    EXPECT_EQ(form->Recordset()->PendingRow(), -1);
    Key(grid, Qt::Key_Up);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(messages_.asked.size(), 2u);
}

TEST_F(TableEditorTest, TheDataControlMovesAddsDeletesAndReads) {
    TfrmMain& main = Start();
    TfrmTable* form = OpenByMenu(main, "材料");
    ASSERT_NE(form, nullptr);
    TDataGrid* grid = form->dbgrdTable;
    TDataControl* data = form->datTable;
    Click(data->btnLast);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    Click(data->btnPrevious);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    Click(data->btnFirst);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    Click(data->btnNext);
    EXPECT_EQ(grid->currentIndex().row(), 1);

    // A new row, filled with Tab between the cells, is saved on leaving it.
    Click(data->btnAdd);
    ASSERT_EQ(form->Recordset()->rowCount(), 4);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    EXPECT_EQ(form->Recordset()->State(3), TTableModel::RowState::New);
    Click(data->btnFirst);
    // The new row starts in the first column, wherever the cursor was.
    Key(grid, Qt::Key_End);
    ASSERT_EQ(grid->currentIndex().column(), 2);
    Click(data->btnAdd);  // left empty, it is dropped again
    EXPECT_EQ(grid->currentIndex().column(), 0);
    Type(grid, "M-104");
    Key(grid, Qt::Key_Tab);
    Type(grid, "幅木");
    Key(grid, Qt::Key_Tab);
    Type(grid, "650");
    Key(grid, Qt::Key_Return);
    EXPECT_EQ(Column("SELECT count(*) FROM 材料"), QStringList({"3"}));
    Click(data->btnFirst);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(Column("SELECT 品名 || 単価 FROM 材料 WHERE コード = 'M-104'"), QStringList({"幅木650"}));

    // Deleting asks first; No keeps the row.
    messages_.answers = {MsgAnswer::No};
    Click(data->btnDelete);
    ASSERT_EQ(messages_.asked.size(), 1u);
    EXPECT_EQ(messages_.asked[0].text, "このレコードを削除します。よろしいですか？");
    EXPECT_EQ(messages_.asked[0].title, "確認");
    EXPECT_EQ(messages_.asked[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(messages_.asked[0].defaultAnswer, MsgAnswer::No);
    EXPECT_EQ(Column("SELECT count(*) FROM 材料"), QStringList({"4"}));
    Click(data->btnDelete);
    EXPECT_EQ(Column("SELECT group_concat(コード) FROM 材料"), QStringList({"M-102,M-103,M-104"}));
    EXPECT_EQ(Cell(form, 0, 0), "M-102");
    EXPECT_EQ(grid->currentIndex().row(), 0);

    // Refresh reads another user's change and stays on the row.
    Click(data->btnNext);
    Run("UPDATE 材料 SET 品名 = '他の人' WHERE コード = 'M-103'");
    Click(data->btnRefresh);
    EXPECT_EQ(Cell(form, 1, 1), "他の人");
    EXPECT_EQ(grid->currentIndex().row(), 1);
}

// Rows are read in blocks as the grid scrolls; Ctrl+End still reaches the
// table's last record, as the bar's last-record button does.
TEST_F(TableEditorTest, CtrlEndReachesTheLastRecordOfALargeTable) {
    Run("CREATE TABLE 大量 (コード TEXT PRIMARY KEY, 単価 INTEGER)");
    Run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO 大量 SELECT printf('X-%04d', i), i FROM n");
    TfrmMain& main = Start();
    TfrmTable* form = OpenByMenu(main, "大量");
    ASSERT_NE(form, nullptr);
    TDataGrid* grid = form->dbgrdTable;
    ASSERT_LT(form->Recordset()->rowCount(), 3000) << "the table is read in blocks";
    grid->setFocus();
    Key(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->currentIndex().row(), 2999);
    EXPECT_EQ(Cell(form, grid->currentIndex().row(), 0), "X-3000");
    Key(grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(Cell(form, 0, 0), "X-0001");
}

TEST_F(TableEditorTest, ATableWhoseRowsCannotBeFoundIsReadOnly) {
    TfrmMain& main = Start();
    TfrmTable* odd = OpenByMenu(main, "odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->StatusText(), "主キーがなく行を特定できないため、読み取り専用です。");
    EXPECT_FALSE(odd->datTable->btnAdd->isEnabled());
    EXPECT_FALSE(odd->datTable->btnDelete->isEnabled());
    Type(odd->dbgrdTable, "x");
    EXPECT_FALSE(odd->dbgrdTable->IsEditing());
    Key(odd->dbgrdTable, Qt::Key_F2);
    EXPECT_FALSE(odd->dbgrdTable->IsEditing());
    EXPECT_EQ(Column("SELECT rowid || oid || _rowid_ FROM odd"), QStringList({"abc"}));

    // No key, but SQLite finds the rows: editable.
    TfrmTable* units = OpenByMenu(main, "単位");
    ASSERT_NE(units, nullptr);
    EXPECT_TRUE(units->StatusText().isEmpty());
    Key(units->dbgrdTable, Qt::Key_Right);
    Type(units->dbgrdTable, "本");
    Key(units->dbgrdTable, Qt::Key_Return);
    Key(units->dbgrdTable, Qt::Key_Down);
    EXPECT_EQ(Column("SELECT group_concat(単位) FROM 単位"), QStringList({"本,㎡"}));
}

TEST_F(TableEditorTest, EndingAsksAndNoKeepsEveryWindow) {
    TfrmMain& main = Start();
    ASSERT_NE(OpenByMenu(main, "材料"), nullptr);
    ASSERT_NE(OpenByMenu(main, "単位"), nullptr);
    messages_.answers = {MsgAnswer::No};
    main.T_EXIT->trigger();
    Settle();
    ASSERT_EQ(messages_.asked.size(), 1u);
    EXPECT_EQ(messages_.asked[0].text, "Table Editor を終了します。");
    EXPECT_EQ(messages_.asked[0].title, "確認");
    EXPECT_EQ(messages_.asked[0].icon, MsgIcon::Question);
    EXPECT_EQ(messages_.asked[0].buttons, MsgButtons::YesNo);
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(main.TableWindows().size(), 2);
    EXPECT_TRUE(main.Db().IsUserDbOpen());

    // Closing the window asks the same; Yes ends.
    EXPECT_TRUE(main.close());
    Settle();
    ASSERT_EQ(messages_.asked.size(), 2u);
    EXPECT_EQ(messages_.asked[1].text, "Table Editor を終了します。");
    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(main.TableWindows().isEmpty());
    EXPECT_FALSE(main.Db().IsUserDbOpen());
}

TEST_F(TableEditorTest, AWindowWithAnUnsavedRowAsksBeforeItCloses) {
    TfrmMain& main = Start();
    TfrmTable* form = OpenByMenu(main, "材料");
    ASSERT_NE(form, nullptr);
    // 品名 may not be empty: cleared, the row is refused.
    Key(form->dbgrdTable, Qt::Key_Right);
    Key(form->dbgrdTable, Qt::Key_F2);
    Key(form->dbgrdTable, Qt::Key_A, Qt::ControlModifier);
    Key(form->dbgrdTable, Qt::Key_Backspace);
    Key(form->dbgrdTable, Qt::Key_Return);
    messages_.answers = {MsgAnswer::Ok, MsgAnswer::No};
    main.T_CLOSE->trigger();
    Settle();
    ASSERT_EQ(messages_.asked.size(), 2u);
    EXPECT_EQ(messages_.asked[0].text, "テーブル「材料」の行を保存できません。\n品名 は省略できません。値を入力してください。");
    EXPECT_TRUE(messages_.asked[0].detail.contains("NOT NULL")) << messages_.asked[0].detail.toStdString();
    EXPECT_EQ(messages_.asked[1].text, "この行の変更は保存されていません。変更を取り消してウィンドウを閉じますか？");
    ASSERT_EQ(main.TableWindows().size(), 1);
    EXPECT_TRUE(main.frmOpen()->IsOpen(0));
    EXPECT_EQ(Cell(form, 0, 1), "");

    // At the end of the program the same question; Yes drops the change.
    messages_.answers = {MsgAnswer::Yes, MsgAnswer::Ok, MsgAnswer::Yes};
    main.close();
    Settle();
    EXPECT_EQ(messages_.asked.size(), 5u);
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(Column("SELECT 品名 FROM 材料 WHERE コード = 'M-101'"), QStringList({"タイルカーペット"}));
}

TEST_F(TableEditorTest, TheWindowMenuArrangesAndListsTheWindows) {
    TfrmMain& main = Start();
    TfrmTable* a = OpenByMenu(main, "材料");
    TfrmTable* b = OpenByMenu(main, "単位");
    TfrmTable* c = OpenByMenu(main, "msysconf");
    ASSERT_TRUE(a && b && c);
    const QSize area = main.mdiArea->viewport()->size();
    const QList<QMdiSubWindow*> windows = {WindowOf(a), WindowOf(b), WindowOf(c)};

    main.W_H->trigger();
    Settle();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(windows[i]->geometry(), QRect(0, area.height() * i / 3, area.width(),
                                                area.height() * (i + 1) / 3 - area.height() * i / 3));
    }
    main.W_V->trigger();
    Settle();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(windows[i]->geometry(), QRect(area.width() * i / 3, 0,
                                                area.width() * (i + 1) / 3 - area.width() * i / 3, area.height()));
    }
    main.W_C->trigger();
    Settle();
    QList<QPoint> corners;
    for (QMdiSubWindow* w : windows) corners << w->pos();
    EXPECT_EQ(QSet<QPoint>(corners.begin(), corners.end()).size(), 3);
    for (QMdiSubWindow* w : windows) EXPECT_LT(w->width(), area.width());

    emit main.mnuWindow->aboutToShow();
    QStringList items;
    QList<QAction*> actions = main.mnuWindow->actions();
    for (QAction* act : actions) items << (act->isSeparator() ? QString("-") : act->text());
    EXPECT_EQ(items, QStringList({"上下に並べて表示(&H)", "左右に並べて表示(&V)", "重ねて表示(&C)", "-", "&1 材料",
                                  "&2 単位", "&3 msysconf"}));
    ASSERT_EQ(actions.size(), 7);
    EXPECT_TRUE(actions[6]->isChecked());
    EXPECT_FALSE(actions[4]->isChecked());
    actions[4]->trigger();
    Settle();
    EXPECT_EQ(main.ActiveTable(), a);
    // The list follows the windows.
    main.T_CLOSE->trigger();
    Settle();
    emit main.mnuWindow->aboutToShow();
    items.clear();
    for (QAction* act : main.mnuWindow->actions()) items << (act->isSeparator() ? QString("-") : act->text());
    EXPECT_EQ(items.mid(3), QStringList({"-", "&1 単位", "&2 msysconf"}));
}

}  // namespace
}  // namespace tavix::tableeditor::testing
