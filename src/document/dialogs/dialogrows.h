// The parts the small modal dialogs of the document window are made of:
// captioned fields, the row of buttons at the bottom and the question for
// one text.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>

class QDialog;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QString;
class QWidget;

namespace tavix {

// A caption and its control on one line; the caption is the control's buddy
// and the control takes the rest of the width.
QHBoxLayout* CaptionedRow(QWidget* parent, const QString& caption, QWidget* control);

// The buttons at the right end of a row, in order. Enter presses the first
// ("OK") wherever the focus is: no button becomes the default by focus.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons);

// Runs dialog with edit's text selected and focused: the text when the
// dialog is accepted, nothing otherwise.
std::optional<std::string> AskText(QDialog& dialog, QLineEdit* edit);

}  // namespace tavix
