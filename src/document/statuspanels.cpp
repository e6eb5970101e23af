/*
 * Lays out and paints a row of panels and describes them to screen readers. The owner adds the
 * panels and hands over two callbacks: one paints the owner-drawn panels, the other supplies the
 * text of the last panel if it is not owner-drawn. Painting and accessibility both take their
 * rectangles from PanelRect, so they agree. The accessible children are made when first asked for
 * and kept by index until the bar's own interface goes.
 */
#include "document/statuspanels.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPainter>
#include <QPointer>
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

// Panels stand two pixels apart. With widths 100, 80 and 50 in a widget of 400, they start at 0,
// 102 and 184, and the last one gets 216, not 50. The index must be that of an existing panel.
QRect StatusPanels::PanelRect(int i) const {
    int x = 0;
    for (int k = 0; k < i && k < PanelCount(); ++k) x += panels_[k].width + 2;
    // The last panel takes what is left.
    int w = i == PanelCount() - 1 ? std::max(0, width() - x) : panels_.at(i).width;
    return QRect(x, 0, w, height());
}

void StatusPanels::SetPainter(Painter painter, TextSource text) {
    painter_ = std::move(painter);
    text_ = std::move(text);
    update();
}

QSize StatusPanels::sizeHint() const { return QSize(200, fontMetrics().height() + 6); }

void StatusPanels::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (int i = 0; i < PanelCount(); ++i) {
        QRect r = PanelRect(i);
        p.setPen(palette().color(QPalette::Mid));
        // The outline covers one pixel more than the size given, so the rectangle is made one
        // smaller to stay inside the panel.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (panels_[i].ownerDrawn && painter_) {
            // Saving and restoring keeps the callback's pen, font and clipping from reaching the
            // next panel, and the clip keeps its drawing off the frame.
            p.save();
            p.setPen(palette().color(QPalette::WindowText));
            p.setClipRect(r.adjusted(1, 1, -1, -1));
            painter_(p, i, r.adjusted(2, 1, -2, -1));
            p.restore();
        } else if (i == PanelCount() - 1 && text_) {
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(r.adjusted(4, 1, -2, -1), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_(i));
        }
    }
}

namespace {

class PanelAccessible : public QAccessibleInterface {
public:
    PanelAccessible(StatusPanels* panels, int index) : panels_(panels), index_(index) {}
    // An interface can outlast its panel: Clear may leave fewer panels, and the QPointer turns
    // null once the widget is gone.
    bool isValid() const override { return panels_ && index_ < panels_->PanelCount(); }
    // A panel is no QObject of its own, so it is reached only through its parent's child().
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return panels_ ? panels_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return panels_ ? QAccessible::queryAccessibleInterface(panels_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return panels_ && t == QAccessible::Name ? panels_->PanelText(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect r = panels_->PanelRect(index_);
        // Accessibility rectangles are in screen coordinates, while PanelRect works within the
        // widget.
        return QRect(panels_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        if (!panels_ || !panels_->isVisible()) s.invisible = true;
        return s;
    }

private:
    QPointer<StatusPanels> panels_;
    int index_;
};

class StatusPanelsAccessible : public QAccessibleWidget {
public:
    explicit StatusPanelsAccessible(StatusPanels* panels) : QAccessibleWidget(panels, QAccessible::StatusBar) {}
    ~StatusPanelsAccessible() override {
        // Qt drops an interface by itself only when it belongs to a QObject. The panels'
        // interfaces do not, so they are deleted here by their ids.
        for (QAccessible::Id id : std::as_const(panels_)) QAccessible::deleteAccessibleInterface(id);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return QStringLiteral("ステータス バー");
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return Panels()->PanelCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        auto it = panels_.constFind(index);
        if (it != panels_.constEnd()) return QAccessible::accessibleInterface(*it);
        auto* panel = new PanelAccessible(Panels(), index);
        // Registering hands the interface to Qt's cache, and the stored id makes later calls
        // return the same object. It reads its panel by index each time, so it still fits after
        // the panels are cleared and added again.
        panels_.insert(index, QAccessible::registerAccessibleInterface(panel));
        return panel;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Only panels already handed out by child() can be found; any other interface gives -1.
        for (auto it = panels_.constBegin(); it != panels_.constEnd(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child) return it.key();
        return -1;
    }

private:
    StatusPanels* Panels() const { return static_cast<StatusPanels*>(widget()); }
    mutable QHash<int, QAccessible::Id> panels_;
};

}  // namespace

QAccessibleInterface* StatusPanelsAccessibleFactory(const QString&, QObject* object) {
    if (auto* panels = qobject_cast<StatusPanels*>(object)) return new StatusPanelsAccessible(panels);
    // Null tells Qt that this factory does not serve the object, so other factories get their
    // turn.
    return nullptr;
}

}  // namespace tavix
