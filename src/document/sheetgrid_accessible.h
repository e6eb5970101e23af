// The sheet grid as assistive technology reads it: a table whose rows are the
// grid's rows below the header (records, blank lines, the pinned total band)
// and whose columns are the view's columns, with the captions as column
// headers and the row numbers as row headers. A cell's text is what the grid
// paints in it.
#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace tavix {

class SheetGrid;

class SheetGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit SheetGridAccessible(SheetGrid* grid);
    ~SheetGridAccessible() override;

    void* interface_cast(QAccessible::InterfaceType t) override;
    QAccessible::Role role() const override { return QAccessible::Table; }
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int columnCount() const override;
    int rowCount() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    // Header cells: row -1 for a column header, column -1 for a row header.
    QAccessibleInterface* headerCell(int row, int column) const;
    SheetGrid* grid() const;

private:
    void forgetCells();
    mutable QHash<qint64, QAccessible::Id> cells_;
};

// The grid's accessible table for a SheetGrid; null for anything else.
QAccessibleInterface* SheetGridAccessibleFactory(const QString& key, QObject* object);

}  // namespace tavix
