// The in-place editors: a line edit that, while a field's drop-down list is
// open, hands the keys to the list and lets a click that takes the focus
// away land on it. The window's handlers are hooks run before the line edit
// sees an event.
#pragma once

#include <functional>

#include <QLineEdit>
#include <QPointer>

class QKeyEvent;

namespace tavix {

class TInputEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TInputEdit(QWidget* parent = nullptr);

    // The one drop-down list window of the program, while it is open.
    static void SetDropDownList(QWidget* list);
    static QWidget* DropDownList();
    static bool DropDownVisible();

    // Run on key presses and releases (true consumes the key) and on
    // focus gained and lost.
    std::function<bool(QKeyEvent*)> OnKeyDown;
    std::function<bool(QKeyEvent*)> OnKeyUp;
    std::function<void()> OnEnter;
    std::function<void()> OnExit;

protected:
    bool event(QEvent* e) override;
};

// A masked-edit mask ("9999/99/99", "!>LL;1;_") as a Qt input mask: required
// and optional digits, letters, alphanumerics and characters swap their
// symbols, literals are escaped, and the blank character is kept.
QString QtInputMask(const std::string& mask);

// Sets a widget's input method up for an internal IME mode.
void ApplyImeMode(QWidget* widget, int mode);
// Switches the input method to the closed state.
void CloseInputMethod(QWidget* widget);

}  // namespace tavix
