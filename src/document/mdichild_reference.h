// The drop-down lists of the document window's cell and summary field
// editors: the buttons beside the editors open a list of the user database's
// values for the column. The buttons and editors are the window's widgets.
#pragma once

class QWidget;

namespace tavix {

class TMDIChild;

class DropDownButtons {
public:
    explicit DropDownButtons(TMDIChild& window) : w_(window) {}

    // After the buttons and editors are built.
    void Connect();
    // A list was opened (or none): the editor hands it its keys, the frame's hook watches it.
    void Opened(QWidget* list);

private:
    void CellButtonClicked();
    void FieldButtonClicked();

    TMDIChild& w_;
};

}  // namespace tavix
