// The editors of the summary form and the title fields: one editor per set
// that moves from field to field; every visit is committed as one undo step.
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

int Wrap(int i, int n) { return n <= 0 ? 0 : (i % n + n) % n; }

int IndexOf(const std::vector<TFieldText*>& fields, const TFieldText* f) {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i] == f) return static_cast<int>(i);
    return -1;
}

// Places editor over field and prepares it from the layout control and the record.
void PrepareFieldEditor(TInputEdit* editor, TFieldText* field, const TData* record, int column) {
    const TCtrl* c = field->Tag;
    const QRect f = field->geometry();
    editor->setGeometry(f.left() + 1, f.top() + 1, f.width() - 2, f.height() - 2);
    const std::string& align = record->Aligns(column);
    if (align == "0" || align == "1" || align == "2") {
        const Qt::Alignment a = LayoutAlignment(align[0]) | Qt::AlignVCenter;
        field->setAlignment(a);
        editor->setAlignment(a);
    }
    editor->setInputMask(QtInputMask(c->EditMask));
    QPalette pal = editor->palette();
    pal.setColor(QPalette::Base, WinColor(c->BackColor, pal));
    pal.setColor(QPalette::Text, WinColor(c->FontColor, pal));
    editor->setPalette(pal);
    editor->setReadOnly(c->Locked != 0);
    ApplyImeMode(editor, c->ImeMode);
    editor->setText(ToQString(record->Values(column)));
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

void TMDIChild::edtFInpEnter() {
    pnlRef2->hide();
    TData* record = SummarySheet();
    const int tag = edtFInp->property("Tag").toInt();
    if (!record || tag < 0 || tag >= static_cast<int>(FormTexts.size())) return;
    TFieldText* field = FormTexts[tag];
    const int column = Defs().ColumnIndex(field->Tag->Field);
    PrepareFieldEditor(edtFInp, field, record, column);
    const bool list = Defs().ClassDef.HasDropDownList(column);
    pnlRef2->move(field->x() + field->width(), edtFInp->y());
    pnlRef2->setVisible(list);
    if (list) pnlRef2->raise();
}

void TMDIChild::edtFInpExit() {
    formVisit_ = false;
    TData* record = SummarySheet();
    const int tag = edtFInp->property("Tag").toInt();
    if (record && tag >= 0 && tag < static_cast<int>(FormTexts.size())) {
        const std::string& name = FormTexts[tag]->Tag->Field;
        ApplyResult(CommitField(Edit(), record, name, FieldText(edtFInp, record, Defs().ColumnIndex(name))));
    }
    edtFInp->setInputMask(QString());
    edtFInp->clear();
    CloseInputMethod(edtFInp);
}

void TMDIChild::MoveFormField(int tag) {
    if (FormTexts.empty()) return;
    edtFInpExit();
    RecalcForm();
    edtFInp->setProperty("Tag", Wrap(tag, static_cast<int>(FormTexts.size())));
    edtFInpEnter();
    edtFInp->setFocus(Qt::OtherFocusReason);
    formVisit_ = true;
}

bool TMDIChild::edtFInpKeyDown(QKeyEvent* e) {
    if (TInputEdit::DropDownVisible()) return false;
    const int tag = edtFInp->property("Tag").toInt();
    if (e->key() == Qt::Key_Up) MoveFormField(tag - 1);
    else if (e->key() == Qt::Key_Down) MoveFormField(tag + 1);
    else return false;
    return true;
}

bool TMDIChild::edtFInpKeyUp(QKeyEvent* e) {
    if (TInputEdit::DropDownVisible()) return false;
    const int tag = edtFInp->property("Tag").toInt();
    if (e->key() == Qt::Key_Backtab || (e->key() == Qt::Key_Tab && (e->modifiers() & Qt::ShiftModifier)))
        MoveFormField(tag - 1);
    else if (e->key() == Qt::Key_Tab) MoveFormField(tag + 1);
    else return false;
    return true;
}

bool TMDIChild::edtFInpKeyPress(QKeyEvent* e) {
    if (TInputEdit::DropDownVisible()) return !e->text().isEmpty();
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return false;
    MoveFormField(edtFInp->property("Tag").toInt() + 1);
    return true;
}

void TMDIChild::FStaticMouseDown(TFieldText* field) {
    if (TInputEdit::DropDownVisible()) return;
    const int i = IndexOf(FormTexts, field);
    if (i < 0) return;
    if (formVisit_) edtFInpExit();
    RecalcForm();
    edtFInp->setProperty("Tag", i);
    edtFInpEnter();
    edtFInp->setFocus(Qt::MouseFocusReason);
    formVisit_ = true;
}

void TMDIChild::edtTInpEnter() {
    TData* record = SelectedSheet();
    const int tag = edtTInp->property("Tag").toInt();
    if (!record || tag < 0 || tag >= static_cast<int>(TitleTexts.size())) return;
    TFieldText* field = TitleTexts[tag];
    PrepareFieldEditor(edtTInp, field, record, Defs().ColumnIndex(field->Tag->Field));
}

void TMDIChild::edtTInpExit() {
    titleVisit_ = false;
    TData* record = SelectedSheet();
    const int tag = edtTInp->property("Tag").toInt();
    if (record && tag >= 0 && tag < static_cast<int>(TitleTexts.size())) {
        const std::string& name = TitleTexts[tag]->Tag->Field;
        ApplyResult(CommitField(Edit(), record, name, FieldText(edtTInp, record, Defs().ColumnIndex(name))));
    }
    if (edtTInp->hasFocus()) {
        edtTInp->setInputMask(QString());
        edtTInp->clear();
    }
    CloseInputMethod(edtTInp);
}

void TMDIChild::MoveTitleField(int tag) {
    const int n = static_cast<int>(TitleTexts.size());
    if (n == 0) return;
    if (tag >= n) {
        // Past the last field the grid takes over; the editor stays on its field.
        if (titleVisit_) edtTInpExit();
        Grid->setFocus(Qt::OtherFocusReason);
        RecalcForm();
        edtTInpEnter();
        return;
    }
    if (titleVisit_) edtTInpExit();
    RecalcForm();
    edtTInp->setProperty("Tag", Wrap(tag, n));
    edtTInpEnter();
    edtTInp->setFocus(Qt::OtherFocusReason);
    titleVisit_ = true;
}

bool TMDIChild::edtTInpKeyDown(QKeyEvent* e) {
    const int tag = edtTInp->property("Tag").toInt();
    if (e->key() == Qt::Key_Up) MoveTitleField(Wrap(tag - 1, static_cast<int>(TitleTexts.size())));
    else if (e->key() == Qt::Key_Down) MoveTitleField(tag + 1);
    else return false;
    return true;
}

bool TMDIChild::edtTInpKeyUp(QKeyEvent* e) {
    const int tag = edtTInp->property("Tag").toInt();
    if (e->key() == Qt::Key_Backtab || (e->key() == Qt::Key_Tab && (e->modifiers() & Qt::ShiftModifier)))
        MoveTitleField(Wrap(tag - 1, static_cast<int>(TitleTexts.size())));
    else if (e->key() == Qt::Key_Tab) MoveTitleField(tag + 1);
    else return false;
    return true;
}

bool TMDIChild::edtTInpKeyPress(QKeyEvent* e) {
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return false;
    MoveTitleField(edtTInp->property("Tag").toInt() + 1);
    return true;
}

void TMDIChild::TStaticMouseDown(TFieldText* field) {
    if (TInputEdit::DropDownVisible()) return;
    const int i = IndexOf(TitleTexts, field);
    if (i < 0) return;
    if (titleVisit_) edtTInpExit();
    RecalcForm();
    edtTInp->setProperty("Tag", i);
    edtTInpEnter();
    edtTInp->setFocus(Qt::MouseFocusReason);
    titleVisit_ = true;
}

}  // namespace tavix
