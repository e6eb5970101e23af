// The mask condition dialog "マスク条件": a column of the catalogue and a
// condition (a formula) under which the column's values are not printed.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavix {

struct Definitions;

inline constexpr char BadConditionMessage[] = "正しい条件式を入力して下さい。";
inline constexpr char NoFieldMessage[] = "ﾌｨｰﾙﾄﾞを選択して下さい。";

class TfrmMask : public QDialog {
    Q_OBJECT
public:
    // defs: the catalogue for the field list and the formula compiler for
    // the check of the condition. Kept by reference.
    explicit TfrmMask(const Definitions& defs, QWidget* parent = nullptr);

    // Sets the dialog up for one mask: the field named field chosen (none
    // when no column has that name) and the condition. Show it with exec()
    // or open(); after OK, Field() and Condition() hold the choice.
    void Prepare(const QString& field, const QString& condition);
    // Prepare, exec; true on OK with field and condition replaced.
    bool Execute(QString& field, QString& condition);

    QString Field() const;
    QString Condition() const;

    QComboBox* cmbField;
    QLineEdit* edtCondition;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    void FormCreate();
    void btnOkClick();

    const Definitions& defs_;
};

}  // namespace tavix
