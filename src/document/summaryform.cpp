/*
 * Turns layout controls into child widgets and shows record values in them. BuildLayoutControls
 * makes panels and value fields, then joins fields to nearby captions through QLabel's buddy link,
 * which LabelText later reads back. ShowCell sets a field's text and its mark, and paintEvent
 * draws that mark over the text. Fields keep pointers into the control list, so the list must
 * outlive them and must not be reallocated.
 */
#include "document/summaryform.h"

#include <QMouseEvent>
#include <QPainter>

#include "definitions/enginetext.h"
#include "definitions/layout.h"
#include "document/entrymark.h"
#include "document/wincolor.h"
#include "engine/entry.h"
#include "engine/numbertext.h"
#include "engine/record.h"

namespace tavix {

TFieldText::TFieldText(const TCtrl* tag, QWidget* parent) : QLabel(parent), Tag(tag) {}

void TFieldText::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    emit Pressed(this);
}

QString TFieldText::LabelText() const {
    // The buddy link is kept on the label, so the field has to search its siblings and needs a
    // parent widget for that.
    for (QLabel* l : parentWidget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (l->buddy() == this) return l->text();
    return QString::fromStdString(Tag->Field);
}

void TFieldText::ShowCell(const TClassDef& classDef, const TData* record, int column) {
    setText(ToQString(FormatValue(record->Formats(column), record->Values(column))));
    const bool mark = IsNonNumericValue(classDef, column, record->Values(column));
    // setText may skip the repaint when the text is the same, so a change of the mark alone asks
    // for its own.
    if (mark != noNumber_) {
        noNumber_ = mark;
        update();
    }
}

void TFieldText::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!noNumber_) return;
    QPainter p(this);
    PaintNoNumberMark(p, contentsRect());
}

Qt::Alignment LayoutAlignment(char align) {
    switch (align) {
    case '\0':
    case '0': return Qt::AlignLeft;
    case '1': return Qt::AlignRight;
    default: return Qt::AlignHCenter;
    }
}

namespace {

// The label a reader takes for a field's caption: on the field's line and
// left of it, the nearest; else above it and over it, the nearest.
QLabel* LabelOf(const QRect& field, const std::vector<std::pair<QLabel*, QRect>>& labels) {
    QLabel* best = nullptr;
    int bestGap = 0;
    for (const auto& [label, r] : labels) {
        const int centre = r.center().y();
        // A label counts as on the line when its vertical centre lies within the field's height.
        // With a field at x 100, a label ending at 89 (gap 11) beats one ending at 69 (gap 31); on
        // equal gaps the earlier control stays.
        if (centre < field.top() || centre > field.bottom() || r.left() >= field.left()) continue;
        const int gap = field.left() - r.right();
        if (!best || gap < bestGap) {
            best = label;
            bestGap = gap;
        }
    }
    if (best) return best;
    for (const auto& [label, r] : labels) {
        // Reached only when no label is on the line. The label must end above the field and share
        // some horizontal stretch with it.
        if (r.bottom() >= field.top() || r.right() < field.left() || r.left() > field.right()) continue;
        const int gap = field.top() - r.bottom();
        if (!best || gap < bestGap) {
            best = label;
            bestGap = gap;
        }
    }
    return best;
}

void Colour(QWidget* w, const TCtrl& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, WinColor(c.BackColor, pal));
    pal.setColor(QPalette::WindowText, WinColor(c.FontColor, pal));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

}  // namespace

LayoutExtent BuildLayoutControls(const std::vector<TCtrl>& ctrls, QWidget* parent, const QString& prefix,
                                 std::vector<TFieldText*>& texts, int maxTexts) {
    LayoutExtent extent;
    std::vector<std::pair<QLabel*, QRect>> labels;
    // Holds only the fields of this call, as texts may already contain others. They are linked
    // after the loop because a caption can come later in ctrls than its field; a label that
    // already has a buddy is not given to a second field.
    std::vector<TFieldText*> made;
    for (const TCtrl& c : ctrls) {
        if (c.Kind == '0') {
            auto* panel = new QLabel(parent);
            panel->setGeometry(c.Left, c.Top, c.Right - c.Left, c.Bottom - c.Top);
            panel->setFrameStyle(QFrame::Panel | (c.Ctl3d == '1' ? QFrame::Sunken : QFrame::Raised));
            panel->setLineWidth(1);
            Colour(panel, c);
            panel->setText(QString::fromStdString(c.Caption));
            panel->setAlignment(LayoutAlignment(c.Align) | Qt::AlignVCenter);
            if (!c.Caption.empty()) labels.emplace_back(panel, panel->geometry());
            extent.Any = true;
            extent.SmallestTop = std::min(extent.SmallestTop, c.Top);
            extent.LargestBottom = std::max(extent.LargestBottom, c.Bottom);
        } else if (c.Kind == '1') {
            // The loop goes on, so labels after the limit are still made; a field left out does
            // not widen the extent.
            if (static_cast<int>(texts.size()) >= maxTexts) continue;
            auto* field = new TFieldText(&c, parent);
            field->setObjectName(prefix + QString::number(texts.size()));
            field->setGeometry(c.Left, c.Top, c.Width, c.Height);
            field->setFrameStyle(c.Ctl3d == '1' ? (QFrame::Panel | QFrame::Sunken) : (QFrame::Box | QFrame::Plain));
            field->setLineWidth(1);
            field->setAlignment(LayoutAlignment(c.Align) | Qt::AlignVCenter);
            Colour(field, c);
            texts.push_back(field);
            made.push_back(field);
            extent.Any = true;
            extent.SmallestTop = std::min(extent.SmallestTop, c.Top);
            extent.LargestBottom = std::max(extent.LargestBottom, c.Top + c.Height);
        }
    }
    // The label relation: a screen reader says the caption with the value.
    for (TFieldText* field : made)
        if (QLabel* label = LabelOf(field->geometry(), labels); label && !label->buddy()) label->setBuddy(field);
    return extent;
}

}  // namespace tavix
