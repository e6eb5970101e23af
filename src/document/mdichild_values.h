// The document's values the window shows beside the grid's rows: the summary
// form's and the title panel's fields, and the frame's status bar panels
// (the summary totals and the current cell's message), which this window
// paints while it is the active one. They are refreshed together after a
// recalculation, which the grid's rows are not.
#pragma once

#include <QPointer>

class QPainter;
class QRect;

namespace tavix {

class StatusPanels;
class TMDIChild;

class ShownValues {
public:
    explicit ShownValues(TMDIChild& window) : w_(window) {}
    // The status bar may outlive the window: it must not call its painter.
    ~ShownValues();
    ShownValues(const ShownValues&) = delete;
    ShownValues& operator=(const ShownValues&) = delete;

    // The window became the active one: the frame's panels are laid out for
    // its summary pairs and painted by it.
    void Bind();
    // The window closes: the frame's panels are emptied and no longer painted by it.
    void Unbind();

    // The fields show the records' values: the summary sheet's in the form,
    // the selected sheet's in the title panel.
    void RecalcForm();
    // The forms, editors and status bar after the records were recalculated.
    void RefreshAfterCalc();
    // The status bar panels read the values again.
    void SetStatus();
    void StatusBarDrawPanel(QPainter& painter, int panel, const QRect& rect);
    // The repaint timer: the rows shown, once the window is laid out after opening.
    void Timer2Timer();

private:
    TMDIChild& w_;
    QPointer<StatusPanels> bound_;  // the panels given this window's painter
};

}  // namespace tavix
