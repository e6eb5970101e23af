// frmOpen: the chooser of the table to open. It holds the table list, built
// once at start, with a flag per entry while a window shows that table.
#pragma once

#include <QDialog>
#include <QList>

#include "definitions/usertables.h"

class QListWidget;
class QPushButton;

namespace tavix::tableeditor {

class TfrmOpen : public QDialog {
    Q_OBJECT
public:
    enum class Result { Open, Cancel };

    explicit TfrmOpen(QWidget* parent = nullptr);

    // Every entry not open.
    void Fill(const QList<TUserTable>& tables);
    int Count() const;
    const TUserTable& Entry(int index) const;
    bool IsOpen(int index) const;
    void SetOpen(int index, bool open);
    // The selected list position, or -1.
    int Selected() const;

    // Shows the dialog modally until "開く" (with an entry that is not open)
    // or "ｷｬﾝｾﾙ".
    Result Execute();

    QListWidget* lstTable;
    QPushButton* cmdOpen;
    QPushButton* cmdCancel;

    // Closing the dialog (Escape, its close button) answers "cancel".
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void cmdOpenClick();
    void cmdCancelClick();
    void lstTableDblClick();

    QList<TUserTable> tables_;
    QList<bool> open_;
    Result result_ = Result::Cancel;
};

}  // namespace tavix::tableeditor
