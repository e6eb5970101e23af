// The user information dialog "ユーザー情報設定": the company information of
// the INFO table, one row per record in SERIAL order, label and value.
#pragma once

#include <QDialog>
#include <QList>
#include <QSqlDatabase>

#include "definitions/userinfo.h"

class QPushButton;
class QTabWidget;
class QTableWidget;

namespace tavix {

class InfoDelegate;

class TfrmInfo : public QDialog {
    Q_OBJECT
public:
    // Reads INFO of systemDb at once; a failure is shown and leaves the grid empty.
    explicit TfrmInfo(const QSqlDatabase& systemDb, QWidget* parent = nullptr);

    // True after "保存" has written the rows.
    bool Saved() const { return saved_; }
    // The rows as read (values as typed once saved).
    const QList<TInfoRow>& Rows() const { return rows_; }

    QTabWidget* tabs;
    QTableWidget* grdInfo;
    QPushButton* btnSave;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    void btnSaveClick();
    void OpenEditor();

    QSqlDatabase db_;
    QList<TInfoRow> rows_;
    InfoDelegate* delegate_;
    bool saved_ = false;
};

}  // namespace tavix
