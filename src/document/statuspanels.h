// The frame's status bar panels. The active document window decides how many
// there are, how wide, and paints the owner-drawn ones.
#pragma once

#include <functional>
#include <QWidget>

namespace tavix {

class StatusPanels : public QWidget {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter&, int panel, const QRect&)>;
    // The text of the last, plain panel: a message about the current cell.
    using MessageSource = std::function<QString()>;

    explicit StatusPanels(QWidget* parent = nullptr);

    void Clear();
    void AddPanel(int width, bool ownerDrawn);
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    int PanelWidth(int i) const { return panels_.at(i).width; }
    bool PanelOwnerDrawn(int i) const { return panels_.at(i).ownerDrawn; }
    QRect PanelRect(int i) const;
    // Binds the draw handler of the owner-drawn panels and the source of the
    // plain panel's text; empty unbinds.
    void SetPainter(Painter painter, MessageSource message = {});
    // What the plain panel shows now.
    QString MessageText() const { return message_ ? message_() : QString(); }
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
    MessageSource message_;
};

}  // namespace tavix
