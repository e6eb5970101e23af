// The options dialog and the mask dialog on a copy of the sample
// installation, driven with key and mouse events.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "../qt_printers.h"
#include "definitions/profile.h"
#include "engine/encoding.h"
#include "sample_installation.h"
#include "shell/fmask.h"
#include "shell/foption.h"

using namespace tavix;
using namespace tavix::testing;

namespace {

// Reads back what the dialogs leave behind, in the settings file, the mask list and the mask
// vector, and drives the mask dialog from the keyboard. The tests compare these results with the
// state before the dialog was opened or with the exact text expected.
class OptionsDialog : public SampleInstallation {
protected:
    // The default "<absent>" keeps a missing key apart from one that is there with an empty value.
    QString Setting(const char* section, const char* key) const {
        return ReadProfileString(Path("TAVIX.INI"), section, key, "<absent>");
    }
    // Joins both columns of each row as "field|condition", so that a whole list is compared at
    // once and a failure prints it in full.
    static QStringList Items(const QTreeWidget* list) {
        QStringList items;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            items << list->topLevelItem(i)->text(0) + u'|' + list->topLevelItem(i)->text(1);
        return items;
    }
    // Reduces the masks to pairs of strings, which can be compared with == and printed by the test
    // framework.
    static std::vector<std::pair<std::string, std::string>> Pairs(const std::vector<TMaskClass>& masks) {
        std::vector<std::pair<std::string, std::string>> p;
        for (const TMaskClass& m : masks) p.emplace_back(m.MaskClass, m.Condition);
        return p;
    }
    // Opens the mask dialog through a button and fills it in from the keyboard:
    // downs presses of Down in the field list (0: leave it), then the condition.
    void FillMask(QPushButton* opener, int downs, const QString& condition, bool ok = true) {
        // The action has to be registered before the click below, because the mask dialog is
        // opened, filled in and closed within that click. When FillMask returns, the list already
        // shows the outcome.
        WhenShown<TfrmMask>([&](TfrmMask* m) {
            m->cmbField->setFocus();
            for (int i = 0; i < downs; ++i) Key(Qt::Key_Down);
            m->edtCondition->setFocus();
            m->edtCondition->selectAll();
            // Typing an empty text sends no key and would leave the selected old condition in
            // place, so an empty condition is made with Delete.
            if (condition.isEmpty()) Key(Qt::Key_Delete);
            else Type(condition);
            QTest::mouseClick(ok ? m->btnOk : m->btnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(opener, Qt::LeftButton);
    }
};

// The three settings differ from what the other tests start with and are read in again before the
// dialog is built. The dialog must show them: "bottom" as the radio button for moving down, "3" as
// the first page and "false" as an unchecked box.
TEST_F(OptionsDialog, ShowsTheSettingsAndTheMasks) {
    ASSERT_TRUE(settings_.WriteSetting("PRINTER", "DEFAULT", "3"));
    ASSERT_TRUE(settings_.WriteSetting("PRINTER", "ECO", "false"));
    ASSERT_TRUE(settings_.WriteSetting("SYSTEM", "ENTER", "bottom"));
    settings_.ReadAtStartup(dir_.path());
    TfrmOption d(settings_, dm_.Defs().Defs);
    Show(&d);
    EXPECT_EQ(d.windowTitle(), "オプション");
    EXPECT_TRUE(d.tabs->isTabVisible(0));
    EXPECT_TRUE(d.tabs->isTabVisible(1));
    EXPECT_FALSE(d.tabs->isTabVisible(2));
    EXPECT_EQ(d.tabs->currentIndex(), 0);
    EXPECT_EQ(d.tabs->tabText(1), "出力");
    EXPECT_TRUE(d.rdoDown->isChecked());
    EXPECT_EQ(d.edtFirstPage->text(), "3");
    EXPECT_TRUE(d.chkCover->isChecked());
    EXPECT_FALSE(d.chkSamePage->isChecked());
    EXPECT_EQ(d.chkSamePage->text(), "同一ページﾞ印刷");
    EXPECT_FALSE(d.grpRange->isVisibleTo(&d));
    EXPECT_EQ(Items(d.lstMask), QStringList{"数量|単位='式'"});
    EXPECT_TRUE(d.lstMask->topLevelItem(0)->isSelected());
    EXPECT_TRUE(d.btnEdit->isEnabled());
    EXPECT_TRUE(d.btnDelete->isEnabled());
}

TEST_F(OptionsDialog, OkWritesTheSettingsAndRewritesTheMaskFile) {
    const QByteArray maskBefore = Bytes("MASK.PSF");
    TfrmOption d(settings_, dm_.Defs().Defs);
    Show(&d);
    d.rdoRight->setFocus();
    Key(Qt::Key_Up);  // the radio group moves to "下へ移動する"
    EXPECT_TRUE(d.rdoDown->isChecked());
    // The output page has to be the current one before its check box and edit field can be worked
    // with the keyboard.
    d.tabs->setCurrentIndex(1);
    d.chkCover->setFocus();
    Key(Qt::Key_Space);
    d.edtFirstPage->setFocus();
    d.edtFirstPage->selectAll();
    Type("12");
    // A new mask starts with no field chosen, index -1, so four presses of Down end on index 3,
    // the fourth column.
    FillMask(d.btnAdd, 4, "$TOP(金額)=1");  // 品名
    EXPECT_EQ(Items(d.lstMask), (QStringList{"数量|単位='式'", "品名|$TOP(金額)=1"}));
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(messages_.isEmpty()) << Texts().join('\n').toStdString();

    EXPECT_EQ(Setting("SYSTEM", "ENTER"), "bottom");
    EXPECT_EQ(Setting("PRINTER", "TOPPAGE"), "false");
    EXPECT_EQ(Setting("PRINTER", "ECO"), "true");
    EXPECT_EQ(Setting("PRINTER", "DEFAULT"), "12");
    EXPECT_EQ(Setting("PRINTER", "RANGE"), "0");
    EXPECT_FALSE(settings_.MoveRight);
    EXPECT_EQ(settings_.FirstPage, 12);
    // The expected text is written in UTF-8 and converted, since the mask file is held in CP932.
    // The comparison is made on bytes and so covers the line ends: CR LF after each row, the last
    // one included.
    std::string expected;
    ASSERT_TRUE(Utf8ToCp932("MASKCLASS\tCONDITION\r\n数量\t単位='式'\r\n品名\t$TOP(金額)=1\r\n", expected));
    EXPECT_EQ(Bytes("MASK.PSF").toStdString(), expected);
    EXPECT_NE(Bytes("MASK.PSF"), maskBefore);
    EXPECT_EQ(Pairs(d.Masks()), (std::vector<std::pair<std::string, std::string>>{{"数量", "単位='式'"},
                                                                                  {"品名", "$TOP(金額)=1"}}));
    // The frame hands the masks on to the data module.
    dm_.SetMasks(d.MaskHeader(), d.Masks());
    // The dialog works on its own list; the data module has the second mask only after SetMasks
    // has been called with the dialog's header and rows.
    EXPECT_EQ(dm_.Defs().Defs.Masks.size(), 2u);
    EXPECT_EQ(dm_.Defs().MaskHeader, (std::vector<std::string>{"MASKCLASS", "CONDITION"}));
}

TEST_F(OptionsDialog, OkRewritesTheMaskFileEvenWhenNothingChanged) {
    std::string file;
    // This file deviates from the form the dialog writes: bare LF line ends, a trailing tab and no
    // line end after the last row. The same single mask comes back as tab-separated columns with
    // CR LF, which proves that OK writes the file without any edit to the masks.
    ASSERT_TRUE(Utf8ToCp932("MASKCLASS\tCONDITION\n数量\t単位='式'\t", file));
    QFile f(Path("MASK.PSF"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(file.data(), static_cast<qint64>(file.size()));
    f.close();
    TfrmOption d(settings_, dm_.Defs().Defs);
    Show(&d);
    d.edtFirstPage->setFocus();
    d.edtFirstPage->selectAll();
    Type("abc");  // not a whole number: the first page stays
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(Setting("PRINTER", "DEFAULT"), "1");
    std::string expected;
    ASSERT_TRUE(Utf8ToCp932("MASKCLASS\tCONDITION\r\n数量\t単位='式'\r\n", expected));
    EXPECT_EQ(Bytes("MASK.PSF").toStdString(), expected);
}

TEST_F(OptionsDialog, CancelLeavesSettingsMaskFileAndMasksAsTheyWere) {
    const QByteArray ini = Bytes("TAVIX.INI"), mask = Bytes("MASK.PSF");
    const auto masks = Pairs(dm_.Defs().Defs.Masks);
    TfrmOption d(settings_, dm_.Defs().Defs);
    Show(&d);
    d.rdoDown->setFocus();
    Key(Qt::Key_Space);
    d.chkSamePage->setFocus();
    Key(Qt::Key_Space);
    FillMask(d.btnAdd, 2, "数量=0");
    // Delete acts on the selected item. That is still the sample's mask and not the one just
    // added, so the added mask is the one left in the list.
    QTest::mouseClick(d.btnDelete, Qt::LeftButton);
    EXPECT_EQ(Items(d.lstMask), QStringList{"区分|数量=0"});
    QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // The bytes of both files and the masks in memory are compared separately, because a change
    // could reach any one of them without the others.
    EXPECT_EQ(Bytes("TAVIX.INI"), ini);
    EXPECT_EQ(Bytes("MASK.PSF"), mask);
    EXPECT_EQ(Pairs(dm_.Defs().Defs.Masks), masks);
    EXPECT_TRUE(settings_.MoveRight);
    EXPECT_TRUE(settings_.SamePage);
}

// Each case opens a new mask dialog, tries OK, expects one error message and leaves through
// Cancel. The first three choose a field and fail on the condition; the last has a valid condition
// and fails on the field, so each refusal is seen by itself.
TEST_F(OptionsDialog, MaskDialogRefusesBadConditionsAndAMissingField) {
    TfrmOption d(settings_, dm_.Defs().Defs);
    Show(&d);
    const struct {
        const char* what;
        int downs;
        const char* condition;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {"empty condition", 3, "", "正しい条件式を入力して下さい。"},
        {"blank condition", 3, "   ", "正しい条件式を入力して下さい。"},
        {"unbalanced parenthesis", 3, "(数量=1", "正しい条件式を入力して下さい。"},
        {"no field", 0, "数量=1", "ﾌｨｰﾙﾄﾞを選択して下さい。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The list is emptied for each case, so the count of one message below belongs to this
        // case alone.
        messages_.clear();
        WhenShown<TfrmMask>([&](TfrmMask* m) {
            EXPECT_EQ(m->windowTitle(), "マスク条件");
            EXPECT_EQ(m->cmbField->currentIndex(), -1);  // none chosen for a new mask
            EXPECT_EQ(m->cmbField->count(), dm_.Defs().Defs.ColumnCount());
            m->cmbField->setFocus();
            for (int i = 0; i < c.downs; ++i) Key(Qt::Key_Down);
            m->edtCondition->setFocus();
            Type(QString::fromUtf8(c.condition));
            QTest::mouseClick(m->btnOk, Qt::LeftButton);
            EXPECT_TRUE(m->isVisible());  // the message keeps the dialog open
            ASSERT_EQ(messages_.size(), 1);
            EXPECT_EQ(messages_[0].text, QString::fromUtf8(c.message));
            EXPECT_EQ(messages_[0].icon, MsgIcon::Error);
            QTest::mouseClick(m->btnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(d.btnAdd, Qt::LeftButton);
        // Only the sample's own mask may be left; a refused mask must not get into the list when
        // its dialog is closed.
        EXPECT_EQ(d.lstMask->topLevelItemCount(), 1);
    }
}

TEST_F(OptionsDialog, EditingAndDeletingMasks) {
    TfrmOption d(settings_, dm_.Defs().Defs);
    Show(&d);
    // "編集" opens the dialog on the item's field and condition.
    WhenShown<TfrmMask>([&](TfrmMask* m) {
        EXPECT_EQ(m->cmbField->currentText(), "数量");
        EXPECT_EQ(m->edtCondition->text(), "単位='式'");
        m->cmbField->setFocus();
        Key(Qt::Key_Down);  // 単位
        m->edtCondition->setFocus();
        m->edtCondition->selectAll();
        Type("単価=0");
        Key(Qt::Key_Return);  // the default button
    });
    QTest::mouseClick(d.btnEdit, Qt::LeftButton);
    EXPECT_EQ(Items(d.lstMask), QStringList{"単位|単価=0"});
    // A double-click acts as "編集"; cancel changes nothing.
    WhenShown<TfrmMask>([&](TfrmMask* m) { QTest::mouseClick(m->btnCancel, Qt::LeftButton); });
    d.tabs->setCurrentIndex(1);
    // The item's rectangle is wanted for the double-click, so the page change has to be laid out
    // before it is asked for.
    QApplication::processEvents();
    QTreeWidgetItem* item = d.lstMask->topLevelItem(0);
    const QPoint at = d.lstMask->visualItemRect(item).center();
    DoubleClick(d.lstMask->viewport(), at);
    // No timer left over means that the queued Cancel has run, and with it that the double-click
    // did open the dialog. The unchanged list alone would not show this.
    EXPECT_TRUE(PendingActions().findChildren<QTimer*>().isEmpty());
    EXPECT_EQ(Items(d.lstMask), QStringList{"単位|単価=0"});
    // Deleting the only mask disables "編集" and "削除".
    QTest::mouseClick(d.btnDelete, Qt::LeftButton);
    EXPECT_EQ(d.lstMask->topLevelItemCount(), 0);
    EXPECT_FALSE(d.btnEdit->isEnabled());
    EXPECT_FALSE(d.btnDelete->isEnabled());
    // Adding one enables them again.
    FillMask(d.btnAdd, 1, "1");
    EXPECT_TRUE(messages_.isEmpty()) << Texts().join('\n').toStdString();
    EXPECT_EQ(Items(d.lstMask), QStringList{"DOCUMENT|1"});
    EXPECT_TRUE(d.btnEdit->isEnabled());
    EXPECT_TRUE(d.btnDelete->isEnabled());
}

// The file holds two masks more than MaxMasks, each with its own number in the condition. The
// dialog lists them all and writes them all back byte for byte, but refuses to add another, and
// Masks() hands on no more than MaxMasks of them.
TEST_F(OptionsDialog, MaskBeyondTheCapacityIsRefusedAndNoneIsDropped) {
    std::string text = "MASKCLASS\tCONDITION\r\n";
    for (int i = 0; i < MaxMasks + 2; ++i) text += "数量\t単価=" + std::to_string(i) + "\r\n";
    std::string bytes;
    ASSERT_TRUE(Utf8ToCp932(text, bytes));
    QFile f(Path("MASK.PSF"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    f.close();
    TfrmOption d(settings_, dm_.Defs().Defs);
    Show(&d);
    EXPECT_EQ(d.lstMask->topLevelItemCount(), MaxMasks + 2);
    QTest::mouseClick(d.btnAdd, Qt::LeftButton);  // no dialog comes
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].text.contains("60")) << messages_[0].text.toStdString();
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    EXPECT_EQ(Bytes("MASK.PSF").toStdString(), bytes);
    EXPECT_EQ(d.Masks().size(), static_cast<size_t>(MaxMasks));
}

TEST_F(OptionsDialog, WithoutAMaskFileOkWritesBothColumnNames) {
    ASSERT_TRUE(QFile::remove(Path("MASK.PSF")));
    TfrmOption d(settings_, dm_.Defs().Defs);
    Show(&d);
    EXPECT_EQ(d.lstMask->topLevelItemCount(), 0);
    EXPECT_FALSE(d.btnEdit->isEnabled());
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    // With no masks the file still gets its header row, so that it names both columns the next
    // time it is read.
    EXPECT_EQ(Bytes("MASK.PSF"), "MASKCLASS\tCONDITION\r\n");
}

// The mask dialog accepts the character, and only OK in the options dialog fails on it. The check
// box was changed first, so an unchanged settings file shows that the failed conversion also holds
// back the settings and not just the masks.
TEST_F(OptionsDialog, AConditionTheFileCannotHoldKeepsTheDialogOpenAndWritesNothing) {
    const QByteArray ini = Bytes("TAVIX.INI"), mask = Bytes("MASK.PSF");
    TfrmOption d(settings_, dm_.Defs().Defs);
    Show(&d);
    d.chkCover->setFocus();
    Key(Qt::Key_Space);
    FillMask(d.btnAdd, 1, QString::fromUtf8("備考='ö'"));  // ö has no CP932 form
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    EXPECT_NE(d.result(), QDialog::Accepted);
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].text.contains("Shift-JIS")) << messages_[0].text.toStdString();
    EXPECT_EQ(Bytes("TAVIX.INI"), ini);
    EXPECT_EQ(Bytes("MASK.PSF"), mask);
}

TEST_F(OptionsDialog, DataSourceModeShowsOnlyItsTabAndWritesNothing) {
    // Set before the dialog is built, since the check box is expected to start out with this
    // value.
    settings_.UseDataSource = true;
    const QByteArray ini = Bytes("TAVIX.INI"), mask = Bytes("MASK.PSF");
    TfrmOption d(settings_, dm_.Defs().Defs, TfrmOption::Mode::DataSource);
    Show(&d);
    EXPECT_EQ(d.windowTitle(), "データソースの設定");
    EXPECT_FALSE(d.tabs->isTabVisible(0));
    EXPECT_FALSE(d.tabs->isTabVisible(1));
    EXPECT_TRUE(d.tabs->isTabVisible(2));
    EXPECT_EQ(d.tabs->currentIndex(), 2);
    EXPECT_EQ(d.tabs->tabText(2), "データ ソース");
    EXPECT_TRUE(d.chkConnect->isChecked());
    d.chkConnect->setFocus();
    Key(Qt::Key_Space);
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The cleared box is only reported through ConnectChecked(); OK in this mode writes neither of
    // the two files, so acting on the answer is left to the caller.
    EXPECT_FALSE(d.ConnectChecked());
    EXPECT_EQ(Bytes("TAVIX.INI"), ini);
    EXPECT_EQ(Bytes("MASK.PSF"), mask);
}

}  // namespace
