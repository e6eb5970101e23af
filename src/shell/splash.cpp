#include "shell/splash.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "definitions/settings.h"
#include "document/messagebox.h"

namespace tavix {

QString LegalNotice() {
    return QStringLiteral(
        "このソフトウェアは著作権法および国際条約によって保護されています。"
        "このソフトウェアの全部または一部を無断で複製、改変、頒布することは法律で禁じられています。");
}

TStart::TStart(const TSettings& settings, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen) {
    setFixedSize(354, 209);
    ApplyBranding(settings);
    auto* notice = new QLabel(LegalNotice(), this);
    notice->setWordWrap(true);
    // 322 is the window width of 354 less 16 on both sides; the label ends at 200 of 209 and lies
    // over whatever paintEvent draws.
    notice->setGeometry(16, 140, 322, 60);
    QFont f = notice->font();
    f.setPixelSize(10);
    notice->setFont(f);
    // Centre minus half size gives the top left corner: on a 1920 x 1080 screen at the origin,
    // (959, 539) less (176, 104) is (783, 435).
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

void TStart::ApplyBranding(const TSettings& settings) {
    // Back to the unbranded state first, so a second call leaves nothing of an earlier branding
    // behind.
    picture_ = QPixmap();
    product_ = QStringLiteral("Tavix");
    if (!settings.IsBranded()) return;
    // The result of load is not needed: a picture that can't be read stays null, and paintEvent
    // then draws the gradient with the product name.
    picture_.load(settings.ProgramFile(QStringLiteral("STARTUP.BMP")));
    product_ = settings.ProductName;
}

void TStart::ShowNow() {
    show();
    raise();
    // Showing only queues the paint; this runs it now instead of after the loading.
    QApplication::processEvents();
}

bool TStart::event(QEvent* e) {
    bool r = QWidget::event(e);
    // The base class handles the activation first, then pending paints are run, since activation
    // may come while loading holds up the event loop.
    if (e->type() == QEvent::WindowActivate) QApplication::processEvents();
    return r;
}

void TStart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!picture_.isNull()) {
        // The picture is scaled to the whole window, whatever its own size, and replaces the
        // gradient and both text lines.
        p.drawPixmap(rect(), picture_);
        return;
    }
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    g.setColorAt(1, QColor(0xd8, 0xe4, 0xf2));
    p.fillRect(rect(), g);
    QFont f = font();
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 30, width(), 60), Qt::AlignCenter, product_);
    f.setPixelSize(13);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(0, 90, width(), 24), Qt::AlignCenter, QStringLiteral("階層型内訳書エディタ"));
}

TAboutBox::TAboutBox(const TSettings& settings, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    const bool branded = settings.IsBranded();
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    QIcon ic = branded ? QIcon(settings.ProgramFile(QStringLiteral("PRODUCT.ICO")))
                       : style()->standardIcon(QStyle::SP_ComputerIcon);
    icon->setPixmap(ic.pixmap(32, 32));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->addWidget(new QLabel(branded ? settings.ProductName : QStringLiteral("Tavix for Windows Ver2.0"), this));
    text->addWidget(new QLabel(branded ? settings.ProductVersion : QStringLiteral("Version 2.0"), this));
    auto* notice = new QLabel(LegalNotice(), this);
    notice->setWordWrap(true);
    text->addWidget(notice);
    top->addLayout(text, 1);
    layout->addLayout(top);
    auto* box = new QDialogButtonBox(this);
    QPushButton* close = box->addButton(QStringLiteral("閉じる"), QDialogButtonBox::RejectRole);
    QPushButton* guide = box->addButton(QStringLiteral("案内"), QDialogButtonBox::ActionRole);
    close->setDefault(true);
    guide_ = guide;
    guide->setVisible(!branded);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    const QString readme = settings.ProgramFile(QStringLiteral("readme.html"));
    connect(guide, &QPushButton::clicked, this, [this, readme] {
        TfrmRead read(readme, this);
        ExecDialog(read);
    });
    layout->addWidget(box);
    resize(380, 200);
}

TfrmRead::TfrmRead(const QString& readmePath, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("案内"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new QTextBrowser(this);
    // Web links go to the desktop's browser; local ones open in this view.
    view->setOpenExternalLinks(true);
    view->setSource(QUrl::fromLocalFile(readmePath));
    layout->addWidget(view);
    resize(640, 480);
}

}  // namespace tavix
