#include "document/statuspanels.h"

#include <QPainter>
#include <QStyleOption>

namespace tavix {

StatusPanels::StatusPanels(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatusPanels::Clear() {
    panels_.clear();
    update();
}

void StatusPanels::AddPanel(int width, bool ownerDrawn) {
    panels_.push_back({width, ownerDrawn});
    update();
}

QRect StatusPanels::PanelRect(int i) const {
    int x = 0;
    for (int k = 0; k < i && k < PanelCount(); ++k) x += panels_[k].width + 2;
    // The last panel takes what is left.
    int w = i == PanelCount() - 1 ? std::max(0, width() - x) : panels_.at(i).width;
    return QRect(x, 0, w, height());
}

void StatusPanels::SetPainter(Painter painter, MessageSource message) {
    painter_ = std::move(painter);
    message_ = std::move(message);
    update();
}

QSize StatusPanels::sizeHint() const { return QSize(200, fontMetrics().height() + 6); }

void StatusPanels::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (int i = 0; i < PanelCount(); ++i) {
        QRect r = PanelRect(i);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (panels_[i].ownerDrawn && painter_) {
            p.save();
            p.setPen(palette().color(QPalette::WindowText));
            p.setClipRect(r.adjusted(1, 1, -1, -1));
            painter_(p, i, r.adjusted(2, 1, -2, -1));
            p.restore();
        } else if (i == PanelCount() - 1 && message_) {
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(r.adjusted(4, 1, -2, -1), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, message_());
        }
    }
}

}  // namespace tavix
