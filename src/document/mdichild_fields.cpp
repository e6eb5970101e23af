/*
 * Lets one editor serve all summary form fields and another all title fields, moving it over the
 * field whose index its Tag property holds. Entering loads the stored value, leaving commits it
 * through CommitField, and RecalcForm runs in between so that the next load shows recalculated
 * values. The formVisit_ and titleVisit_ flags mark a commit still due and keep a focus change
 * from committing twice. Both exits find their field through Tag, so a move must commit first and
 * change Tag afterwards. Form fields belong to the summary sheet, title fields to the selected
 * sheet.
 */
#include "document/mdichild_fields.h"

#include <QKeyEvent>

#include "definitions/enginetext.h"
#include "engine/celledit.h"
#include "document/inputedit.h"
#include "definitions/layout.h"
#include "definitions/loader.h"
#include "document/mdichild.h"
#include "document/sheetgrid.h"
#include "document/summaryform.h"
#include "document/wincolor.h"

namespace tavix {

namespace {

// Adding n before the second remainder handles negative steps: with 5 fields, -1 gives 4 and 5
// gives 0. No fields give 0.
int Wrap(int i, int n) { return n <= 0 ? 0 : (i % n + n) % n; }

// Compares pointers, not contents; -1 means the field is not in this set.
int IndexOf(const std::vector<TFieldText*>& fields, const TFieldText* f) {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i] == f) return static_cast<int>(i);
    return -1;
}

// Places editor over field and prepares it from the layout control and the record.
void PrepareFieldEditor(TInputEdit* editor, TFieldText* field, const TData* record, int column) {
    const TCtrl* c = field->Tag;
    const QRect f = field->geometry();
    // One pixel on each side stays uncovered, so the field's edge remains visible around the
    // editor.
    editor->setGeometry(f.left() + 1, f.top() + 1, f.width() - 2, f.height() - 2);
    // Only these three codes are applied; any other value leaves both alignments as they were.
    const std::string& align = record->Aligns(column);
    if (align == "0" || align == "1" || align == "2") {
        const Qt::Alignment a = LayoutAlignment(align[0]) | Qt::AlignVCenter;
        field->setAlignment(a);
        editor->setAlignment(a);
    }
    // The mask is set before the text, so the stored value is fitted to the mask of this field and
    // not of the last one.
    editor->setInputMask(QtInputMask(c->EditMask));
    QPalette pal = editor->palette();
    pal.setColor(QPalette::Base, WinColor(c->BackColor, pal));
    pal.setColor(QPalette::Text, WinColor(c->FontColor, pal));
    editor->setPalette(pal);
    editor->setReadOnly(c->Locked != 0);
    ApplyImeMode(editor, c->ImeMode);
    editor->setText(ToQString(record->Values(column)));
    // FieldText relies on this flag being clear at the start of a visit to tell typed text from
    // loaded text.
    editor->setModified(false);
    editor->setAccessibleName(field->LabelText());
    editor->raise();
}

// The text to store: what was typed, or the stored value when nothing was
// typed (an edit mask must not rewrite a value the user never touched).
std::string FieldText(const TInputEdit* editor, const TData* record, int column) {
    return editor->isModified() ? ToEngineText(editor->text()) : record->Values(column);
}

}  // namespace

void FieldEditors::Connect() {
    w_.ui_.edtFInp->OnEnter = [this] { formVisit_ = true; };
    w_.ui_.edtFInp->OnExit = [this] {
        // Leaving the form commits the visit; the commit empties the editor,
        // which still covers its field, so it shows the stored value again.
        if (!formVisit_) return;
        // The order matters: commit, recalculate, then reload. FormEnter does not set formVisit_,
        // so the refilled editor has no commit pending until it gets the focus again.
        FormExit();
        w_.values_.RecalcForm();
        FormEnter();
    };
    w_.ui_.edtFInp->OnKeyDown = [this](QKeyEvent* k) { return w_.commands_.ClipboardKey(k) || FormKeyDown(k) || FormKeyPress(k); };
    w_.ui_.edtFInp->OnKeyUp = [this](QKeyEvent* k) { return FormKeyUp(k); };
    w_.ui_.edtTInp->OnEnter = [this] { titleVisit_ = true; };
    // The title editor is not refilled here; TitleExit blanks it only while it still has the
    // focus.
    w_.ui_.edtTInp->OnExit = [this] {
        if (titleVisit_) TitleExit();
    };
    w_.ui_.edtTInp->OnKeyDown = [this](QKeyEvent* k) { return w_.commands_.ClipboardKey(k) || TitleKeyDown(k) || TitleKeyPress(k); };
    w_.ui_.edtTInp->OnKeyUp = [this](QKeyEvent* k) { return TitleKeyUp(k); };
    for (TFieldText* f : w_.ui_.FormTexts)
        QObject::connect(f, &TFieldText::Pressed, &w_, [this](TFieldText* field) { FormFieldPressed(field); });
    for (TFieldText* f : w_.ui_.TitleTexts)
        QObject::connect(f, &TFieldText::Pressed, &w_, [this](TFieldText* field) { TitleFieldPressed(field); });
}

// The exit functions clear the visit flags, and the focus has not moved, so no OnEnter would set
// them again; they are raised by hand to keep later typing from being lost.
void FieldEditors::CommitVisit() {
    if (formVisit_) {
        FormExit();
        w_.values_.RecalcForm();
        FormEnter();
        formVisit_ = true;
    }
    if (titleVisit_) {
        TitleExit();
        w_.values_.RecalcForm();
        TitleEnter();
        titleVisit_ = true;
    }
}

void FieldEditors::FormEnter() {
    // Hidden before the checks, so an early return leaves no button beside a field that is not
    // being edited.
    w_.ui_.pnlRef2->hide();
    TData* record = w_.SummarySheet();
    const int tag = w_.ui_.edtFInp->property("Tag").toInt();
    if (!record || tag < 0 || tag >= static_cast<int>(w_.ui_.FormTexts.size())) return;
    TFieldText* field = w_.ui_.FormTexts[tag];
    const int column = w_.Defs().ColumnIndex(field->Tag->Field);
    PrepareFieldEditor(w_.ui_.edtFInp, field, record, column);
    const bool list = w_.Defs().ClassDef.HasDropDownList(column);
    // The button sits just outside the field's right edge, level with the editor.
    w_.ui_.pnlRef2->move(field->x() + field->width(), w_.ui_.edtFInp->y());
    w_.ui_.pnlRef2->setVisible(list);
    if (list) w_.ui_.pnlRef2->raise();
}

void FieldEditors::FormExit() {
    // Cleared before the commit, so a focus change the commit causes finds nothing left to do in
    // OnExit.
    formVisit_ = false;
    TData* record = w_.SummarySheet();
    const int tag = w_.ui_.edtFInp->property("Tag").toInt();
    if (record && tag >= 0 && tag < static_cast<int>(w_.ui_.FormTexts.size())) {
        const std::string& name = w_.ui_.FormTexts[tag]->Tag->Field;
        w_.ApplyResult(CommitField(w_.commands_.Edit(), record, name, FieldText(w_.ui_.edtFInp, record, w_.Defs().ColumnIndex(name))));
    }
    // The mask goes first: clearing under a mask such as 999-99 would leave its dash in the text.
    w_.ui_.edtFInp->setInputMask(QString());
    w_.ui_.edtFInp->clear();
    CloseInputMethod(w_.ui_.edtFInp);
}

// Both ends wrap: with 5 fields, tag 5 goes to field 0 and tag -1 to field 4.
void FieldEditors::MoveFormField(int tag) {
    if (w_.ui_.FormTexts.empty()) return;
    FormExit();
    w_.values_.RecalcForm();
    w_.ui_.edtFInp->setProperty("Tag", Wrap(tag, static_cast<int>(w_.ui_.FormTexts.size())));
    FormEnter();
    w_.ui_.edtFInp->setFocus(Qt::OtherFocusReason);
    // Set explicitly, because setFocus on an editor that already has the focus brings no OnEnter.
    formVisit_ = true;
}

bool FieldEditors::FormKeyDown(QKeyEvent* e) {
    // While a list is open, Up and Down are not taken for field moves.
    if (TInputEdit::DropDownVisible()) return false;
    const int tag = w_.ui_.edtFInp->property("Tag").toInt();
    if (e->key() == Qt::Key_Up) MoveFormField(tag - 1);
    else if (e->key() == Qt::Key_Down) MoveFormField(tag + 1);
    else return false;
    return true;
}

bool FieldEditors::FormKeyUp(QKeyEvent* e) {
    if (TInputEdit::DropDownVisible()) return false;
    const int tag = w_.ui_.edtFInp->property("Tag").toInt();
    // Shift+Tab can arrive as Backtab or as Tab with Shift held, so both forms go back one field.
    if (e->key() == Qt::Key_Backtab || (e->key() == Qt::Key_Tab && (e->modifiers() & Qt::ShiftModifier)))
        MoveFormField(tag - 1);
    else if (e->key() == Qt::Key_Tab) MoveFormField(tag + 1);
    else return false;
    return true;
}

bool FieldEditors::FormKeyPress(QKeyEvent* e) {
    // With a list open, keys that carry text, Enter included, are swallowed; keys without text
    // pass on.
    if (TInputEdit::DropDownVisible()) return !e->text().isEmpty();
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return false;
    MoveFormField(w_.ui_.edtFInp->property("Tag").toInt() + 1);
    return true;
}

void FieldEditors::FormFieldPressed(TFieldText* field) {
    if (TInputEdit::DropDownVisible()) return;
    const int i = IndexOf(w_.ui_.FormTexts, field);
    if (i < 0) return;
    // Commits to the old field while Tag still names it; changing Tag first would store the text
    // in the pressed field.
    if (formVisit_) FormExit();
    w_.values_.RecalcForm();
    w_.ui_.edtFInp->setProperty("Tag", i);
    FormEnter();
    w_.ui_.edtFInp->setFocus(Qt::MouseFocusReason);
    formVisit_ = true;
}

void FieldEditors::TitleEnter() {
    TData* record = w_.SelectedSheet();
    const int tag = w_.ui_.edtTInp->property("Tag").toInt();
    if (!record || tag < 0 || tag >= static_cast<int>(w_.ui_.TitleTexts.size())) return;
    TFieldText* field = w_.ui_.TitleTexts[tag];
    PrepareFieldEditor(w_.ui_.edtTInp, field, record, w_.Defs().ColumnIndex(field->Tag->Field));
}

// The sheet is looked up at this moment, so a visit has to be committed before another sheet is
// selected.
void FieldEditors::TitleExit() {
    titleVisit_ = false;
    TData* record = w_.SelectedSheet();
    const int tag = w_.ui_.edtTInp->property("Tag").toInt();
    if (record && tag >= 0 && tag < static_cast<int>(w_.ui_.TitleTexts.size())) {
        const std::string& name = w_.ui_.TitleTexts[tag]->Tag->Field;
        w_.ApplyResult(CommitField(w_.commands_.Edit(), record, name, FieldText(w_.ui_.edtTInp, record, w_.Defs().ColumnIndex(name))));
    }
    // Without the focus the editor keeps its text and goes on showing the value over its field.
    if (w_.ui_.edtTInp->hasFocus()) {
        w_.ui_.edtTInp->setInputMask(QString());
        w_.ui_.edtTInp->clear();
    }
    CloseInputMethod(w_.ui_.edtTInp);
}

void FieldEditors::MoveTitleField(int tag) {
    const int n = static_cast<int>(w_.ui_.TitleTexts.size());
    if (n == 0) return;
    // With 3 fields, Down on field 2 asks for 3 and leads to the grid, while the key handlers wrap
    // Up from field 0 to field 2 beforehand. TitleExit has cleared the flag by the time the focus
    // moves, so nothing is committed twice.
    if (tag >= n) {
        // Past the last field the grid takes over; the editor stays on its field.
        if (titleVisit_) TitleExit();
        w_.ui_.Grid->setFocus(Qt::OtherFocusReason);
        w_.values_.RecalcForm();
        TitleEnter();
        return;
    }
    if (titleVisit_) TitleExit();
    w_.values_.RecalcForm();
    w_.ui_.edtTInp->setProperty("Tag", Wrap(tag, n));
    TitleEnter();
    w_.ui_.edtTInp->setFocus(Qt::OtherFocusReason);
    titleVisit_ = true;
}

bool FieldEditors::TitleKeyDown(QKeyEvent* e) {
    const int tag = w_.ui_.edtTInp->property("Tag").toInt();
    if (e->key() == Qt::Key_Up) MoveTitleField(Wrap(tag - 1, static_cast<int>(w_.ui_.TitleTexts.size())));
    else if (e->key() == Qt::Key_Down) MoveTitleField(tag + 1);
    else return false;
    return true;
}

bool FieldEditors::TitleKeyUp(QKeyEvent* e) {
    const int tag = w_.ui_.edtTInp->property("Tag").toInt();
    if (e->key() == Qt::Key_Backtab || (e->key() == Qt::Key_Tab && (e->modifiers() & Qt::ShiftModifier)))
        MoveTitleField(Wrap(tag - 1, static_cast<int>(w_.ui_.TitleTexts.size())));
    else if (e->key() == Qt::Key_Tab) MoveTitleField(tag + 1);
    else return false;
    return true;
}

bool FieldEditors::TitleKeyPress(QKeyEvent* e) {
    // Enter on the last title field goes on to the grid, as MoveTitleField gets an index past the
    // end.
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return false;
    MoveTitleField(w_.ui_.edtTInp->property("Tag").toInt() + 1);
    return true;
}

void FieldEditors::TitleFieldPressed(TFieldText* field) {
    if (TInputEdit::DropDownVisible()) return;
    const int i = IndexOf(w_.ui_.TitleTexts, field);
    if (i < 0) return;
    // As in the form, the old field is committed before Tag changes.
    if (titleVisit_) TitleExit();
    w_.values_.RecalcForm();
    w_.ui_.edtTInp->setProperty("Tag", i);
    TitleEnter();
    w_.ui_.edtTInp->setFocus(Qt::MouseFocusReason);
    titleVisit_ = true;
}

}  // namespace tavix
