// The splash window, the about box and the guide window.
#pragma once

#include <QDialog>
#include <QWidget>

class QLabel;

namespace tavix {

class TSettings;

// The notice shown on the splash window and in the about box.
QString LegalNotice();

class TStart : public QWidget {
    Q_OBJECT
public:
    explicit TStart(const TSettings& settings, QWidget* parent = nullptr);
    // Picture and product line from the branding read after the window was made.
    void ApplyBranding(const TSettings& settings);
    // Shows the window and lets it paint at once.
    void ShowNow();
    QString ProductLine() const { return product_; }
    bool HasPicture() const { return !picture_.isNull(); }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap picture_;
    QString product_;
};

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    TAboutBox(const TSettings& settings, QWidget* parent = nullptr);
    QWidget* GuideButton() const { return guide_; }

private:
    QWidget* guide_;
};

class TfrmRead : public QDialog {
    Q_OBJECT
public:
    TfrmRead(const QString& readmePath, QWidget* parent = nullptr);
};

}  // namespace tavix
