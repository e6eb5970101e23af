// "検索": finds the first, next or previous row whose chosen column matches
// the text. Modeless and on top of the other windows; created once at
// start-up and shown again and again ("閉じる" hides it).
#pragma once

#include <QDialog>

#include "reference/searchoptions.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavix {

class SearchHost;
struct TClassDef;

class TSearch : public QDialog {
    Q_OBJECT
public:
    explicit TSearch(QWidget* parent = nullptr);

    // The catalogue the column list is filled from whenever the dialog shows.
    void SetCatalogue(const TClassDef* catalogue) { catalogue_ = catalogue; }
    void SetHost(SearchHost* host) { host_ = host; }

    // "検索(&F)..." (Ctrl+F) and the tool button "検索": shows the dialog.
    void Open();
    // F3 and Shift+F3: the next or previous search with the current
    // settings, whether the dialog is shown or not.
    void SearchNext() { Search(searchmode::Next); }
    void SearchPrev() { Search(searchmode::Prev); }

    // The request the controls give; false when the column or a document is
    // missing (then the buttons do nothing).
    bool Prepare(SearchRequest& request) const;
    // Runs one search through the host; false when nothing was asked.
    bool Search(int mode);

    void FormShow();
    void btnTopClick() { Search(searchmode::First); }
    void btnNextClick() { Search(searchmode::Next); }
    void btnPrevClick() { Search(searchmode::Prev); }
    void btnCancelClick() { hide(); }

    QComboBox* cmbFields = nullptr;
    QLineEdit* edtSearch = nullptr;
    SearchOptionControls Options;
    QPushButton* btnTop = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnPrev = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    const TClassDef* catalogue_ = nullptr;
    SearchHost* host_ = nullptr;
    bool placed_ = false;
};

}  // namespace tavix
