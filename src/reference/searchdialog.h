// What "検索" and "置換" share: modeless and on top of the other windows,
// created once at start-up and shown again and again ("閉じる" hides it),
// centred the first time; a column list, the search text and the options
// give the search half of their requests.
#pragma once

#include <initializer_list>

#include <QDialog>

#include "reference/searchoptions.h"

class QComboBox;
class QHBoxLayout;
class QVBoxLayout;
class QLineEdit;
class QPushButton;

namespace tavix {

class SearchHost;
struct TClassDef;

class SearchDialog : public QDialog {
    Q_OBJECT
public:
    // The catalogue the column lists are filled from whenever the dialog shows.
    void SetCatalogue(const TClassDef* catalogue) { catalogue_ = catalogue; }
    void SetHost(SearchHost* host) { host_ = host; }

    // Shows the dialog with the focus in the search text.
    void Open();

    virtual void FormShow() = 0;
    void btnCancelClick() { hide(); }

    QComboBox* cmbFields = nullptr;
    QLineEdit* edtSearch = nullptr;
    SearchOptionControls Options;
    QPushButton* btnTop = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnPrev = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    // Makes the column list and the search text, the first in Tab order.
    SearchDialog(const QString& title, QWidget* parent);

    struct FieldRow {
        const char* caption;
        QWidget* control;
    };
    // The fields down the left side, each after its caption, and the options
    // below them.
    void LayOutFields(std::initializer_list<FieldRow> rows);
    // One more option under the shared ones, next in Tab order after them.
    void AddOption(QWidget* option);
    // The buttons down the right side; Enter presses btnNext, btnCancel closes.
    void LayOutButtons(std::initializer_list<QPushButton*> buttons);

    // The text, column and options of the search; false when no column is
    // chosen or no document is there to search (then nothing is filled).
    bool PrepareSearch(SearchRequest& request) const;

    void showEvent(QShowEvent* event) override;

    const TClassDef* catalogue_ = nullptr;
    SearchHost* host_ = nullptr;

private:
    QHBoxLayout* outer_ = nullptr;
    QVBoxLayout* left_ = nullptr;
    bool placed_ = false;
};

}  // namespace tavix
