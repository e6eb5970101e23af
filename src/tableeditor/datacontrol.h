// The data control of a table window (datTable, caption "Data1"): the
// record set of the table and the bar that moves through it and adds,
// deletes and reads records again.
#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

namespace tavix {
class TTableModel;
}

namespace tavix::tableeditor {

class TDataControl : public QFrame {
    Q_OBJECT
public:
    explicit TDataControl(QWidget* parent = nullptr);

    TTableModel* Recordset() const;
    void SetCaption(const QString& caption);
    QString Caption() const;
    // Add and delete only where the table can be written.
    void SetEditable(bool editable);

    QToolButton* btnFirst;
    QToolButton* btnPrevious;
    QLabel* lblCaption;
    QToolButton* btnNext;
    QToolButton* btnLast;
    QToolButton* btnAdd;
    QToolButton* btnDelete;
    QToolButton* btnRefresh;

private:
    TTableModel* recordset_;
};

}  // namespace tavix::tableeditor
