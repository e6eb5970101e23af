// "置換": finds rows as "検索" does and asks, row by row, whether to replace
// the value of a second column. "置換(&R)..." (Ctrl+R) shows it (Open).
#pragma once

#include "reference/searchdialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavix {

class TReplace : public SearchDialog {
    Q_OBJECT
public:
    explicit TReplace(QWidget* parent = nullptr);

    // The request the controls give; false when a column or a document is missing.
    bool Prepare(ReplaceRequest& request) const;
    // One step (searchmode) or, with all, "すべて(&A)"; false when nothing was asked.
    bool Replace(int mode);
    bool ReplaceAll();

    void FormShow() override;
    void btnTopClick() { Replace(searchmode::First); }
    void btnNextClick() { Replace(searchmode::Next); }
    void btnPrevClick() { Replace(searchmode::Prev); }
    void btnAllClick() { ReplaceAll(); }

    QLineEdit* edtReplace = nullptr;
    QComboBox* cmbReplace = nullptr;
    QPushButton* btnAll = nullptr;
    QCheckBox* chkMatched = nullptr;  // "一致した部分だけ置換(&M)", off: the whole value is replaced
};

}  // namespace tavix
