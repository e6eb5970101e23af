/*
 * Lays out the rows that small dialogs share and runs such a dialog for one text.
 */
#include "document/dialogs/dialogrows.h"
#include "definitions/enginetext.h"
#include "document/messagebox.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tavix {

QHBoxLayout* CaptionedRow(QWidget* parent, const QString& caption, QWidget* control) {
    // The row has no parent yet; the caller adds it to a layout, which then owns it.
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(caption, parent);
    label->setBuddy(control);
    row->addWidget(label);
    row->addWidget(control, 1);
    return row;
}

QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : buttons) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    if (buttons.size() > 0) (*buttons.begin())->setDefault(true);
    return row;
}

std::optional<std::string> AskText(QDialog& dialog, QLineEdit* edit) {
    edit->selectAll();
    edit->setFocus();
    if (ExecDialog(dialog) != QDialog::Accepted) return std::nullopt;
    // Accepting an empty field returns an empty string, which callers can tell from the nullopt of
    // a cancel.
    return ToEngineText(edit->text());
}

}  // namespace tavix
