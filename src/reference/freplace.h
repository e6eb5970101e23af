// "置換": finds rows as "検索" does and asks, row by row, whether to replace
// the value of a second column. Modeless and on top; created once at
// start-up ("閉じる" hides it).
#pragma once

#include <QDialog>

#include "reference/searchoptions.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavix {

class SearchHost;
struct TClassDef;

class TReplace : public QDialog {
    Q_OBJECT
public:
    explicit TReplace(QWidget* parent = nullptr);

    void SetCatalogue(const TClassDef* catalogue) { catalogue_ = catalogue; }
    void SetHost(SearchHost* host) { host_ = host; }

    // "置換(&R)..." (Ctrl+R): shows the dialog.
    void Open();

    // The request the controls give; false when a column or a document is missing.
    bool Prepare(ReplaceRequest& request) const;
    // One step (searchmode) or, with all, "すべて(&A)"; false when nothing was asked.
    bool Replace(int mode);
    bool ReplaceAll();

    void FormShow();
    void btnTopClick() { Replace(searchmode::First); }
    void btnNextClick() { Replace(searchmode::Next); }
    void btnPrevClick() { Replace(searchmode::Prev); }
    void btnAllClick() { ReplaceAll(); }
    void btnCancelClick() { hide(); }

    QComboBox* cmbFields = nullptr;
    QLineEdit* edtSearch = nullptr;
    QLineEdit* edtReplace = nullptr;
    QComboBox* cmbReplace = nullptr;
    SearchOptionControls Options;
    QPushButton* btnTop = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnPrev = nullptr;
    QPushButton* btnAll = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    const TClassDef* catalogue_ = nullptr;
    SearchHost* host_ = nullptr;
    bool placed_ = false;
};

}  // namespace tavix
