/*
 * Creates the option controls, turns their state into request fields, and offers the helpers for
 * column lists, text input and placement that dialogs use. Build has to run before Fill or the
 * index methods, which read the controls it makes. FillColumnList and ChosenColumn both treat a
 * list without a selection as an empty name.
 */
#include "reference/searchoptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "definitions/imemode.h"
#include "engine/catalogue.h"

namespace tavix {

// Each group box is the parent of its radio buttons, which makes them exclusive within that box
// only; one button per box is checked from the start.
void SearchOptionControls::Build(QWidget* parent) {
    chkRange = new QGroupBox(QStringLiteral("検索範囲"), parent);
    chkRange->setObjectName("chkRange");
    auto* range = new QVBoxLayout(chkRange);
    Range[0] = new QRadioButton(QStringLiteral("全ての内訳を検索"), chkRange);
    Range[1] = new QRadioButton(QStringLiteral("現在の内訳から下位を検索"), chkRange);
    for (QRadioButton* b : Range) range->addWidget(b);
    Range[0]->setChecked(true);

    chkFields = new QGroupBox(QStringLiteral("検索条件"), parent);
    chkFields->setObjectName("chkFields");
    auto* fields = new QVBoxLayout(chkFields);
    Fields[0] = new QRadioButton(QStringLiteral("項目の先頭"), chkFields);
    Fields[1] = new QRadioButton(QStringLiteral("項目の全て"), chkFields);
    Fields[2] = new QRadioButton(QStringLiteral("項目の一部分"), chkFields);
    for (QRadioButton* b : Fields) fields->addWidget(b);
    Fields[0]->setChecked(true);

    CheckBox1 = new QCheckBox(QStringLiteral("大/小文字の区別(&C)"), parent);
    CheckBox1->setObjectName("CheckBox1");
}

int SearchOptionControls::RangeIndex() const { return Range[1]->isChecked() ? 1 : 0; }

int SearchOptionControls::FieldsIndex() const {
    for (int i = 0; i < 3; ++i)
        if (Fields[i]->isChecked()) return i;
    return 0;
}

// Sets only the option fields; text and column are left to the caller. With the third condition
// button checked, Condition becomes 2.
void SearchOptionControls::Fill(SearchRequest& request) const {
    request.Condition = FieldsIndex();
    request.MatchCase = CheckBox1->isChecked();
    request.FromCurrent = RangeIndex() == 1;
}

void FillColumnList(QComboBox* list, const TClassDef* catalogue, bool withEmpty) {
    // Taken before clear, which would lose the selection.
    const QString before = list->currentIndex() >= 0 ? list->currentText() : QString();
    list->clear();
    if (catalogue)
        for (const TClass& c : catalogue->Columns)
            if (withEmpty || !c.FieldName.empty()) list->addItem(QString::fromStdString(c.FieldName));
    // The choice is restored by name, not by position, so it survives a reordered catalogue. A
    // name no longer listed gives -1 from findText, leaving nothing selected.
    list->setCurrentIndex(before.isEmpty() ? -1 : list->findText(before, Qt::MatchExactly));
}

// An empty result can mean no selection or a chosen empty entry; callers cannot tell the two
// apart.
QString ChosenColumn(const QComboBox* list) {
    if (list->currentIndex() < 0) return {};
    return list->currentText();
}

void SetHiraganaInput(QLineEdit* edit) {
    const ImeHints h = ImeModeHints(6);
    edit->setAttribute(Qt::WA_InputMethodEnabled, h.Enabled);
    edit->setInputMethodHints(h.Hints);
}

void CentreOnScreen(QWidget* dialog) {
    QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The size must be settled before the frame is measured, or the centre would be worked out
    // from the old size.
    dialog->adjustSize();
    QRect frame = dialog->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    dialog->move(frame.topLeft());
}

}  // namespace tavix
