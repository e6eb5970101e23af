// The frame's status bar panels. The active document window decides how many
// there are, how wide, and paints the owner-drawn ones.
#pragma once

#include <functional>
#include <QWidget>

class QAccessibleInterface;

namespace tavix {

class StatusPanels : public QWidget {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter&, int panel, const QRect&)>;
    // What panel i says, as one line: the plain last panel paints it (a
    // message about the current cell), assistive technology reads them all.
    using TextSource = std::function<QString(int panel)>;

    explicit StatusPanels(QWidget* parent = nullptr);

    void Clear();
    void AddPanel(int width, bool ownerDrawn);
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    int PanelWidth(int i) const { return panels_.at(i).width; }
    bool PanelOwnerDrawn(int i) const { return panels_.at(i).ownerDrawn; }
    QRect PanelRect(int i) const;
    // Binds the draw handler of the owner-drawn panels and the source of the
    // panels' texts; empty unbinds.
    void SetPainter(Painter painter, TextSource text = {});
    QString PanelText(int i) const { return text_ && i >= 0 && i < PanelCount() ? text_(i) : QString(); }
    // What the plain last panel shows now.
    QString MessageText() const { return PanelText(PanelCount() - 1); }
    bool HasPainter() const { return static_cast<bool>(painter_); }
    // Repaints every panel (an update of the panels begun and ended).
    void Refresh() { update(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Panel {
        int width;
        bool ownerDrawn;
    };
    std::vector<Panel> panels_;
    Painter painter_;
    TextSource text_;
};

// The status bar as assistive technology reads it: one text per panel.
QAccessibleInterface* StatusPanelsAccessibleFactory(const QString& key, QObject* object);

}  // namespace tavix
