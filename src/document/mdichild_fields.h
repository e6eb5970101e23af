// The editors of the summary form and the title fields: one editor per set
// that moves from field to field; every visit is committed as one undo step.
// The editors and fields are the window's widgets; this is their handling.
#pragma once

class QKeyEvent;

namespace tavix {

class TFieldText;
class TMDIChild;

class FieldEditors {
public:
    explicit FieldEditors(TMDIChild& window) : w_(window) {}

    // After the editors and fields are built: their keys, focus and presses.
    void Connect();
    // The editors sit over the field their Tag names.
    void PlaceForm() { FormEnter(); }
    void PlaceTitle() { TitleEnter(); }
    // A visit's text is committed as leaving the field would; the editor
    // stays on its field and a new visit begins there.
    void CommitVisit();

private:
    void FormEnter();
    void FormExit();
    bool FormKeyDown(QKeyEvent* key);
    bool FormKeyUp(QKeyEvent* key);
    bool FormKeyPress(QKeyEvent* key);
    void FormFieldPressed(TFieldText* field);
    void MoveFormField(int tag);
    void TitleEnter();
    void TitleExit();
    bool TitleKeyDown(QKeyEvent* key);
    bool TitleKeyUp(QKeyEvent* key);
    bool TitleKeyPress(QKeyEvent* key);
    void TitleFieldPressed(TFieldText* field);
    void MoveTitleField(int tag);

    TMDIChild& w_;
    bool formVisit_ = false, titleVisit_ = false;  // a field is being visited (commit pending)
};

}  // namespace tavix
