// The summary form and the title panel are built from layout controls: a
// label becomes a panel with its caption, an edit control a value field.
#pragma once

#include <climits>
#include <vector>

#include <QLabel>

namespace tavix {

struct TCtrl;
struct TClassDef;
struct TData;

inline constexpr int MaxFormTexts = 64;
inline constexpr int MaxTitleTexts = 8;

// A value field; Tag is the layout control it shows.
class TFieldText : public QLabel {
    Q_OBJECT
public:
    TFieldText(const TCtrl* tag, QWidget* parent);
    const TCtrl* Tag;

    // Shows the cell of record in catalogue column, formatted, marked when
    // a numeric column holds what formulas cannot read.
    void ShowCell(const TClassDef& classDef, const TData* record, int column);
    bool MarkedNoNumber() const { return noNumber_; }
    // What the field is called: the caption of its layout label, else its column.
    QString LabelText() const;

signals:
    // A mouse press on the field (the editors move to it).
    void Pressed(tavix::TFieldText* field);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool noNumber_ = false;
};

// Smallest top and largest bottom edge of the controls shown.
struct LayoutExtent {
    bool Any = false;
    int SmallestTop = INT_MAX;
    int LargestBottom = INT_MIN;
};

// "0" left, "1" right, anything else centred; unset is left.
Qt::Alignment LayoutAlignment(char align);

// Creates the controls of ctrls on parent, in order: labels as panels
// (lowered when ctl3d is 1, raised otherwise), edit controls as value fields
// named prefix + running number (sunken when ctl3d is 1, single otherwise),
// appended to texts up to maxTexts (further edit controls are left out).
// Other kinds are not shown.
LayoutExtent BuildLayoutControls(const std::vector<TCtrl>& ctrls, QWidget* parent, const QString& prefix,
                                 std::vector<TFieldText*>& texts, int maxTexts);

}  // namespace tavix
