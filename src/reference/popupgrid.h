// TPopupGrid, the drop-down list of a cell or summary field whose column
// has a reference query. At most one exists; it floats under its editor
// without taking the keyboard focus (the editor hands it the keys), and a
// double click puts the clicked text into the editor.
#pragma once

#include <QPointer>
#include <QTableView>

#include "definitions/database.h"
#include "definitions/reference.h"
#include "engine/catalogue.h"

#include <QLineEdit>

namespace tavix {

class TPopupModel;

class TPopupGrid : public QTableView {
    Q_OBJECT
public:
    // btnRefClick: the list of column's reference for the grid's cell
    // editor, its top-left corner at `anchor` (the screen point one pixel
    // left of the cell's left edge, at its bottom). btnRef2Click: the list
    // for a summary field's editor, one pixel left of and below the
    // editor's bottom-left corner. Either replaces an open list; owner is
    // the document window (the list goes with it). A query that fails
    // shows the database's message through messages once and opens nothing.
    static TPopupGrid* OpenForCell(const QSqlDatabase& db, const TClass& column, const QPoint& anchor,
                                   int rowHeight, QLineEdit* editor, QWidget* owner, const MessageSink& messages);
    static TPopupGrid* OpenForField(const QSqlDatabase& db, const TClass& column, int rowHeight, QLineEdit* editor,
                                    QWidget* owner, const MessageSink& messages);

    // The open list, null when none is.
    static TPopupGrid* Current();
    // Destroys the open list (the grid taking the focus, the window closing).
    static void CloseCurrent();

    // A press outside the list: the editor gets the focus back, the list goes.
    void CloseFromOutside();

    const DropDownLayout& Layout() const { return layout_; }
    QLineEdit* Editor() const { return editor_; }
    // Pixels per character of the column widths (|font height| - 4).
    int CharUnit() const;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Enter chooses the highlighted entry as a double click does; Esc closes
    // the list and leaves the editor as it was.
    void keyPressEvent(QKeyEvent* event) override;
    // Typed letters move nothing, as in a plain string grid.
    void keyboardSearch(const QString&) override {}

private:
    TPopupGrid(DropDownLayout layout, int rowHeight, QLineEdit* editor, QWidget* owner);
    static TPopupGrid* Open(const QSqlDatabase& db, const TClass& column, DropDownOwner kind, const QPoint& at,
                            int rowHeight, QLineEdit* editor, QWidget* owner, const MessageSink& messages);
    void DblClick();
    void Destroy();

    DropDownLayout layout_;
    TPopupModel* model_;
    QPointer<QLineEdit> editor_;
};

}  // namespace tavix
