// The controls both search dialogs share: the range, the match condition
// and the case option, with the request fields they give.
#pragma once

#include <QString>

#include "engine/search.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace tavix {

struct TClassDef;

struct SearchOptionControls {
    QGroupBox* chkRange = nullptr;   // "全ての内訳を検索" 0, "現在の内訳から下位を検索" 1
    QRadioButton* Range[2] = {};
    QGroupBox* chkFields = nullptr;  // "項目の先頭" 0, "項目の全て" 1, "項目の一部分" 2
    QRadioButton* Fields[3] = {};
    QCheckBox* CheckBox1 = nullptr;  // "大/小文字の区別(&C)"

    void Build(QWidget* parent);
    int RangeIndex() const;
    int FieldsIndex() const;
    // Condition, case and range into request.
    void Fill(SearchRequest& request) const;
};

// A column list as FormShow fills it: the name selected before is selected
// again when the catalogue still has it. withEmpty keeps the entries
// without a name.
void FillColumnList(QComboBox* list, const TClassDef* catalogue, bool withEmpty);

// The list's chosen name when it has text and a selected item; empty otherwise.
QString ChosenColumn(const QComboBox* list);

// A text field typed in hiragana.
void SetHiraganaInput(QLineEdit* edit);

// Centres a dialog on the screen it is on.
void CentreOnScreen(QWidget* dialog);

}  // namespace tavix
