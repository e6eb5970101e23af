#include "newdoc.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "docnames.h"

namespace tavix {

namespace {

enum ItemRole { SizeRole = Qt::UserRole, SubItemsRole };

QListWidget* MakeList(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    return list;
}

}  // namespace

TNewDoc::TNewDoc(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("新規作成"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    tabs_ = new QTabWidget(this);
    standard_ = MakeList(tabs_);
    templates_ = MakeList(tabs_);
    tabs_->addTab(standard_, QStringLiteral("標準"));
    tabs_->addTab(templates_, QStringLiteral("テンプレート"));
    top->addWidget(tabs_, 3);
    auto* side = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    viewButtons_ = new QButtonGroup(this);
    viewButtons_->setExclusive(true);
    const char* captions[] = {"一覧", "詳細", "大きいｱｲｺﾝ", "小さいｱｲｺﾝ"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(captions[i]));
        b->setCheckable(true);
        b->setAutoRaise(true);
        viewButtons_->addButton(b, i);
        buttons->addWidget(b);
        if (i == 1) b->hide();  // report style is not offered
    }
    connect(viewButtons_, &QButtonGroup::idClicked, this, &TNewDoc::SetListStyle);
    side->addLayout(buttons);
    auto* preview = new QGroupBox(QStringLiteral("プレビュー"), this);
    preview->setMinimumSize(140, 140);
    side->addWidget(preview, 1);
    top->addLayout(side, 1);
    layout->addLayout(top);
    auto* box = new QDialogButtonBox(this);
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TNewDoc::btnOkClick);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    connect(standard_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item && item->isSelected()) ChooseStandard();
    });
    connect(templates_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item && item->isSelected()) ChooseTemplate();
    });
    resize(520, 320);
}

QToolButton* TNewDoc::viewButton(int i) const { return qobject_cast<QToolButton*>(viewButtons_->button(i)); }

void TNewDoc::SetListStyle(int button) {
    for (QListWidget* list : {standard_, templates_}) {
        bool icons = button >= 2;
        list->setViewMode(icons ? QListView::IconMode : QListView::ListMode);
        int size = button == 2 ? 32 : 16;
        list->setIconSize(QSize(size, size));
        list->setGridSize(button == 2 ? QSize(96, 64) : QSize());
        list->setWrapping(icons || button == 0);
        list->setFlow(button == 0 ? QListView::TopToBottom : QListView::LeftToRight);
    }
}

void TNewDoc::Prepare(const QString& templateFolder) {
    folder_ = templateFolder;
    requestKind_ = 0;
    requestTemplate_.clear();
    tabs_->setCurrentIndex(0);
    viewButton(2)->setChecked(true);
    SetListStyle(2);
    standard_->clear();
    templates_->clear();
    const QIcon docIcon = style()->standardIcon(QStyle::SP_FileIcon);
    auto* blank = new QListWidgetItem(docIcon, QStringLiteral("新しいﾄﾞｷｭﾒﾝﾄ"), standard_);
    blank->setData(SubItemsRole, QStringList{QString(), QString()});

    QDir dir(templateFolder);
    if (dir.exists()) {
        QFileInfoList files = dir.entryInfoList({QStringLiteral("*.rst")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
        const QIcon tmplIcon = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
        const QLocale locale = QLocale::system();
        for (const QFileInfo& fi : files) {
            // The glob is case-blind on some systems; the kind rule is not.
            if (!fi.fileName().endsWith(QLatin1String(".rst"))) continue;
            auto* item = new QListWidgetItem(tmplIcon, DocNameOf(fi.fileName()), templates_);
            item->setData(SizeRole, fi.size());
            QDateTime modified = fi.lastModified();
            QString when = modified.isValid() ? locale.toString(modified.date(), QLocale::ShortFormat) +
                                                    QLatin1Char(' ') +
                                                    locale.toString(modified.time(), QLocale::LongFormat)
                                              : QString();
            QStringList sub{SizeText(fi.size()), QStringLiteral("QXD ﾌｧｲﾙ"), when};
            item->setData(SubItemsRole, sub);
            item->setToolTip(sub.join(QStringLiteral("  ")));
        }
    }
    for (QListWidget* list : {standard_, templates_})
        if (list->count() > 0) list->setCurrentRow(0);
    standard_->setFocus();
}

void TNewDoc::ChooseStandard() {
    requestKind_ = 0;
    requestTemplate_.clear();
    accept();
}

void TNewDoc::ChooseTemplate() {
    QListWidgetItem* item = templates_->currentItem();
    if (!item) return;
    requestKind_ = 0;
    requestTemplate_ = folder_ + QLatin1Char('/') + item->text() + QStringLiteral(".rst");
    accept();
}

void TNewDoc::btnOkClick() {
    // With nothing selected on the shown page the dialog stays open.
    QListWidget* list = tabs_->currentIndex() == 0 ? standard_ : templates_;
    if (!list->currentItem() || !list->currentItem()->isSelected()) return;
    if (list == standard_) ChooseStandard();
    else ChooseTemplate();
}

}  // namespace tavix
