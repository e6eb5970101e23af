#include "document/summaryform.h"

#include <QMouseEvent>
#include <QPainter>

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

void TFieldText::ShowCell(const TClassDef& classDef, const TData* record, int column) {
    setText(QString::fromStdString(FormatValue(record->Formats(column), record->Values(column))));
    const bool mark = IsNonNumericValue(classDef, column, record->Values(column));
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
    for (const TCtrl& c : ctrls) {
        if (c.Kind == '0') {
            auto* panel = new QLabel(parent);
            panel->setGeometry(c.Left, c.Top, c.Right - c.Left, c.Bottom - c.Top);
            panel->setFrameStyle(QFrame::Panel | (c.Ctl3d == '1' ? QFrame::Sunken : QFrame::Raised));
            panel->setLineWidth(1);
            Colour(panel, c);
            panel->setText(QString::fromStdString(c.Caption));
            panel->setAlignment(LayoutAlignment(c.Align) | Qt::AlignVCenter);
            extent.Any = true;
            extent.SmallestTop = std::min(extent.SmallestTop, c.Top);
            extent.LargestBottom = std::max(extent.LargestBottom, c.Bottom);
        } else if (c.Kind == '1') {
            if (static_cast<int>(texts.size()) >= maxTexts) continue;
            auto* field = new TFieldText(&c, parent);
            field->setObjectName(prefix + QString::number(texts.size()));
            field->setGeometry(c.Left, c.Top, c.Width, c.Height);
            field->setFrameStyle(c.Ctl3d == '1' ? (QFrame::Panel | QFrame::Sunken) : (QFrame::Box | QFrame::Plain));
            field->setLineWidth(1);
            field->setAlignment(LayoutAlignment(c.Align) | Qt::AlignVCenter);
            Colour(field, c);
            texts.push_back(field);
            extent.Any = true;
            extent.SmallestTop = std::min(extent.SmallestTop, c.Top);
            extent.LargestBottom = std::max(extent.LargestBottom, c.Top + c.Height);
        }
    }
    return extent;
}

}  // namespace tavix
