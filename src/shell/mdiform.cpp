#include "shell/mdiform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "document/docnames.h"
#include "document/documentwindow.h"
#include "document/filedialogs.h"
#include "document/messagebox.h"
#include "shell/newdoc.h"
#include "shell/splash.h"
#include "document/statuspanels.h"

namespace tavix {

namespace {

const char* const DocumentFilter = "Tavix ﾄﾞｷｭﾒﾝﾄ (*.rsf)|*.rsf|ﾃﾝﾌﾟﾚｰﾄ (*.rst)|*.rst";
const char* const OpenFilter =
    "Tavix ﾄﾞｷｭﾒﾝﾄ (*.rsf)|*.rsf|ﾃﾝﾌﾟﾚｰﾄ (*.rst)|*.rst|HTML ﾄﾞｷｭﾒﾝﾄ (*.html;*.htm)|*.html;*.htm";

// A small picture with a glyph for buttons that have no standard icon.
QIcon GlyphIcon(const QString& glyph) {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = p.font();
    f.setPixelSize(glyph.size() > 1 ? 10 : 14);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x20, 0x40, 0x80));
    p.drawText(pm.rect(), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

struct ButtonDef {
    const char* name;
    const char* hint;
    const char* glyph;  // empty for a separator
    bool visible;
};

const ButtonDef Buttons[] = {
    {"New", "新規作成", "新", true},
    {"Open", "開く", "開", true},
    {"Save", "保存", "保", true},
    {"", "", "", true},
    {"Db", "受注DB登録", "DB", false},
    {"Print", "印刷", "印", true},
    {"Preview", "ﾌﾟﾚﾋﾞｭｰ", "見", true},
    {"", "", "", true},
    {"Cut", "切り取り", "切", true},
    {"ClipCopy", "ｺﾋﾟｰ", "写", true},
    {"Paste", "貼り付け", "貼", true},
    {"", "", "", true},
    {"RowInsert", "行追加", "行+", true},
    {"RowDelete", "行削除", "行-", true},
    {"btnSheet", "ｼｰﾄ作成", "ｼ+", true},
    {"RefBtn", "ﾃｰﾌﾞﾙ参照", "参", true},
    {"", "", "", true},
    {"btnChild", "下位ｼｰﾄに移動", "↓", true},
    {"Parent", "上位ｼｰﾄに移動", "↑", true},
    {"Find", "検索", "検", true},
    {"", "", "", true},
    {"btnView", "ﾂﾘｰ表示", "樹", true},
    {"", "", "", true},
    {"btnRight", "右詰め", "右", true},
    {"btnCenter", "中央", "中", true},
    {"btnLeft", "左詰め", "左", true},
    {"btnDecdown", "小数点表示桁下げ", ".0-", true},
    {"btnDecup", "小数点表示桁上げ", ".0+", true},
    {"BtnAppend", "まるめ計算", "丸", true},
    {"btnProp", "計算式", "式", true},
    {"Tmp", "行ﾃﾝﾌﾟﾚｰﾄ", "T", false},
};

}  // namespace

bool PressClosesDropDown(const QPoint& globalPos, const QRect& listGlobalRect, bool addressedToList) {
    if (addressedToList) return false;
    const QPoint d = globalPos - listGlobalRect.topLeft();
    const bool inside = d.x() >= 0 && d.y() >= 0 && d.x() <= listGlobalRect.width() && d.y() <= listGlobalRect.height();
    return !inside;
}

TMDIForm::TMDIForm(TSettings& settings, QWidget* parent) : QMainWindow(parent), settings_(settings) {
    mdi_ = new QMdiArea(this);
    mdi_->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(mdi_);
    mdi_->viewport()->setAcceptDrops(true);
    connect(mdi_, &QMdiArea::subWindowActivated, this, &TMDIForm::SubWindowActivated);

    panels_ = new StatusPanels(this);
    statusBar()->addWidget(panels_, 1);
    progress_ = new QProgressBar(this);
    progress_->hide();
    statusBar()->addPermanentWidget(progress_);

    rowKinds_ = new QMenu(this);
    sheetKinds_ = new QMenu(this);
    BuildMenus();
    BuildToolBar();
    RebuildMenuBar();
    newDoc_ = new TNewDoc(this);
    ApplyBranding();
    for (const char* b : {"New", "Open"}) SetAvailable(b, true);
    qApp->installEventFilter(this);
}

TMDIForm::~TMDIForm() {
    qApp->removeEventFilter(this);
    // Windows closing while the frame is torn down must not call back into it.
    disconnect(mdi_, nullptr, this, nullptr);
}

void TMDIForm::ApplyBranding() {
    const bool branded = settings_.IsBranded();
    setWindowTitle(branded ? settings_.ProductName : QStringLiteral("Tavix for Windows Ver2.0"));
    if (branded) setWindowIcon(QIcon(settings_.ProgramFile(QStringLiteral("PRODUCT.ICO"))));
    actions_["HP1"]->setText(branded ? settings_.CompanyName + QStringLiteral(" ホームページ")
                                     : QStringLiteral("Tavix ホームページ"));
}

QAction* TMDIForm::AddAction(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& key) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    actions_.insert(name, a);
    return a;
}

void TMDIForm::BuildMenus() {
    QMenu* file = new QMenu(QStringLiteral("ファイル(&F)"), this);
    AddAction(file, "N1", QStringLiteral("新規(&N)..."), QKeySequence(Qt::CTRL | Qt::Key_N));
    AddAction(file, "O1", QStringLiteral("開く(&O)..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    AddAction(file, "C1", QStringLiteral("閉じる(&C)"))->setEnabled(false);
    AddAction(file, "S1save", QStringLiteral("上書き保存(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S))->setEnabled(false);
    AddAction(file, "A1", QStringLiteral("名前を付けて保存(&A)..."))->setEnabled(false);
    AddAction(file, "H1", QStringLiteral("HTML 形式で保存(&H)..."))->setEnabled(false);
    file->addSeparator();
    // The user information dialog comes with the data-source settings.
    AddAction(file, "I1", QStringLiteral("ユーザー情報設定(&I)..."))->setEnabled(false);
    file->addSeparator();
    AddAction(file, "V1preview", QStringLiteral("印刷プレビュー(&V)..."))->setEnabled(false);
    AddAction(file, "P1", QStringLiteral("印刷(&P)..."))->setEnabled(false);
    file->addSeparator();
    AddAction(file, "X1", QStringLiteral("終了(&X)"));
    connect(actions_["N1"], &QAction::triggered, this, &TMDIForm::NewChild);
    connect(actions_["O1"], &QAction::triggered, this, &TMDIForm::OpenChild);
    connect(actions_["X1"], &QAction::triggered, this, &QWidget::close);

    QMenu* view = new QMenu(QStringLiteral("表示(&V)"), this);
    QAction* tb = AddAction(view, "T1", QStringLiteral("ツール バー(&T)"));
    tb->setCheckable(true);
    tb->setChecked(true);
    QAction* sb = AddAction(view, "S1", QStringLiteral("ステータス バー(&S)"));
    sb->setCheckable(true);
    sb->setChecked(true);
    connect(tb, &QAction::triggered, this, [this] { SetToolBarVisible(!ToolBarVisible()); });
    connect(sb, &QAction::triggered, this, [this, sb] { SetStatusBarVisible(sb->isChecked()); });
    connect(view, &QMenu::aboutToShow, this, [this, tb] { tb->setChecked(ToolBarVisible()); });
    ownGroup5_ = {file, view};

    QMenu* group = new QMenu(QStringLiteral("グループ(&G)"), this);
    AddAction(group, "G1", QStringLiteral("テーブル参照(&T)..."))->setEnabled(false);
    AddAction(group, "G2", QStringLiteral("表示列(&C)..."))->setEnabled(false);
    group->addSeparator();
    QMenu* rows = group->addMenu(QStringLiteral("行(&R)"));
    QMenu* sheets = group->addMenu(QStringLiteral("シート(&S)"));
    rows->setObjectName("GroupRows");
    sheets->setObjectName("GroupSheets");

    QMenu* tools = new QMenu(QStringLiteral("ツール(&T)"), this);
    AddAction(tools, "TO1", QStringLiteral("オプション(&O)..."))->setEnabled(false);
    AddAction(tools, "TS1", QStringLiteral("データソースの設定(&S)"))->setEnabled(false);

    windowMenu_ = new QMenu(QStringLiteral("ウィンドウ(&W)"), this);
    AddAction(windowMenu_, "W1", QStringLiteral("並べて表示(&T)"));
    AddAction(windowMenu_, "W2", QStringLiteral("重ねて表示(&C)"));
    connect(actions_["W1"], &QAction::triggered, mdi_, &QMdiArea::tileSubWindows);
    connect(actions_["W2"], &QAction::triggered, mdi_, &QMdiArea::cascadeSubWindows);
    windowMenu_->menuAction()->setVisible(false);

    QMenu* help = new QMenu(QStringLiteral("ヘルプ(&H)"), this);
    AddAction(help, "HC1", QStringLiteral("目次(&C)"));
    AddAction(help, "HO1", QStringLiteral("オプション(&O)..."))->setVisible(false);
    AddAction(help, "HS1", QStringLiteral("キーワードで検索(&S)..."))->setVisible(false);
    help->addSeparator();
    AddAction(help, "HP1", QString());
    help->addSeparator();
    AddAction(help, "HA1", QStringLiteral("バージョン情報(&A)..."));
    connect(actions_["HC1"], &QAction::triggered, this, &TMDIForm::ShowHelp);
    connect(actions_["HP1"], &QAction::triggered, this, &TMDIForm::ShowHomePage);
    connect(actions_["HA1"], &QAction::triggered, this, &TMDIForm::ShowAbout);
    group9_ = {group, tools, windowMenu_, help};
}

void TMDIForm::BuildToolBar() {
    toolBar_ = addToolBar(QStringLiteral("ツール バー"));
    toolBar_->setObjectName("CoolBar1");
    toolBar_->setMovable(false);
    toolBar_->setIconSize(QSize(20, 20));
    for (const ButtonDef& def : Buttons) {
        if (!*def.name) {
            QAction* sep = toolBar_->addSeparator();
            if (QWidget* w = toolBar_->widgetForAction(sep)) w->setFixedWidth(8);
            continue;
        }
        const QString name = QString::fromLatin1(def.name);
        auto* b = new QToolButton(toolBar_);
        b->setObjectName(name);
        b->setToolTip(QString::fromUtf8(def.hint));
        b->setAutoRaise(true);
        b->setFixedSize(name == "RowInsert" || name == "btnSheet" ? QSize(37, 24) : QSize(25, 24));
        QIcon icon;
        if (name == "New") icon = style()->standardIcon(QStyle::SP_FileIcon);
        else if (name == "Open") icon = style()->standardIcon(QStyle::SP_DialogOpenButton);
        else if (name == "Save") icon = style()->standardIcon(QStyle::SP_DialogSaveButton);
        else icon = GlyphIcon(QString::fromUtf8(def.glyph));
        b->setIcon(icon);
        b->setEnabled(name == "New" || name == "Open");
        QAction* holder = toolBar_->addWidget(b);
        holder->setVisible(def.visible);
        buttons_.insert(name, b);
        if (name == "RowInsert" || name == "btnSheet") {
            b->setPopupMode(QToolButton::MenuButtonPopup);
            b->setMenu(name == "RowInsert" ? rowKinds_ : sheetKinds_);
        }
        if (name == "btnView" || name == "Tmp") b->setCheckable(true);
        if (name == "New") connect(b, &QToolButton::clicked, this, &TMDIForm::NewChild);
        else if (name == "Open") connect(b, &QToolButton::clicked, this, &TMDIForm::OpenChild);
        else connect(b, &QToolButton::clicked, this, [this, name] { Forward(name); });
    }
}

void TMDIForm::FillKindMenus(const QStringList& rowKinds, const QStringList& sheetKinds) {
    auto fill = [this](QMenu* menu, const QStringList& titles, const QString& button) {
        menu->clear();
        for (int i = 0; i < titles.size(); ++i) {
            QAction* a = menu->addAction(titles[i]);
            a->setData(i);
            connect(a, &QAction::triggered, this, [this, button, i] { Forward(button, i); });
        }
    };
    fill(rowKinds_, rowKinds, QStringLiteral("RowInsert"));
    fill(sheetKinds_, sheetKinds, QStringLiteral("btnSheet"));
}

void TMDIForm::SetAvailable(const QString& button, bool available) {
    if (available) available_.insert(button);
    else available_.remove(button);
    if (QToolButton* b = Button(button)) {
        if (button != "New" && button != "Open") b->setEnabled(available && wanted_.contains(button));
    }
}

void TMDIForm::RebuildMenuBar() {
    QMenuBar* bar = menuBar();
    bar->clear();
    DocumentWindow* doc = ActiveDocument();
    const QList<QMenu*> group5 = doc ? doc->MergeMenus() : ownGroup5_;
    for (QMenu* m : group5) bar->addMenu(m);
    for (QMenu* m : group9_) bar->addMenu(m);
}

void TMDIForm::Forward(const QString& button, int tag) {
    if (DocumentWindow* doc = ActiveDocument()) doc->FrameCommand(button, tag);
}

QToolButton* TMDIForm::Button(const QString& name) const { return buttons_.value(name); }

void TMDIForm::SetButtonEnabled(const QString& name, bool enabled) {
    if (enabled) wanted_.insert(name);
    else wanted_.remove(name);
    if (QToolButton* b = Button(name)) b->setEnabled(enabled && available_.contains(name));
}

bool TMDIForm::ButtonEnabled(const QString& name) const {
    QToolButton* b = Button(name);
    return b && b->isEnabled();
}

void TMDIForm::SetButtonChecked(const QString& name, bool checked) {
    if (QToolButton* b = Button(name)) b->setChecked(checked);
}

void TMDIForm::SetWindowMenuVisible(bool visible) { windowMenu_->menuAction()->setVisible(visible); }

bool TMDIForm::ToolBarVisible() const { return !toolBar_->isHidden(); }
bool TMDIForm::StatusBarVisible() const { return !statusBar()->isHidden(); }

void TMDIForm::SetToolBarVisible(bool visible) {
    toolBar_->setVisible(visible);
    actions_["T1"]->setChecked(visible);
}

void TMDIForm::SetStatusBarVisible(bool visible) {
    statusBar()->setVisible(visible);
    actions_["S1"]->setChecked(visible);
}

QSize TMDIForm::ClientSize() const { return mdi_->viewport()->size(); }

QList<DocumentWindow*> TMDIForm::DocumentWindows() const {
    QList<DocumentWindow*> out;
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (auto* w = qobject_cast<DocumentWindow*>(sub->widget())) out << w;
    return out;
}

int TMDIForm::DocumentWindowCount() const { return static_cast<int>(DocumentWindows().size()); }

DocumentWindow* TMDIForm::ActiveDocument() const {
    QMdiSubWindow* sub = mdi_->activeSubWindow();
    return sub ? qobject_cast<DocumentWindow*>(sub->widget()) : nullptr;
}

DocumentWindow* TMDIForm::BringDocumentToFront(const Document* doc) {
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        auto* w = qobject_cast<DocumentWindow*>(sub->widget());
        if (!w || !w->HoldsDocument(doc)) continue;
        mdi_->setActiveSubWindow(sub);
        sub->raise();
        return w;
    }
    return nullptr;
}

void TMDIForm::PlaceOnScreen(const QSize& screen) {
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int frameWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    setGeometry(FramePlacement(screen, caption, frameWidth));
}

bool TMDIForm::IsOpen(const QString& path) const {
    for (DocumentWindow* w : DocumentWindows())
        if (w->FileName() == path) return true;
    return false;
}

void TMDIForm::CreateDocumentWindow() {
    if (!factory_) return;
    DocumentWindow* w = factory_(*this);
    if (!w) return;
    QMdiSubWindow* sub = mdi_->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    mdi_->setActiveSubWindow(sub);
}

void TMDIForm::NewChild() {
    request_.RequestNew = true;
    newDoc_->Prepare(settings_.ProgramFile(QStringLiteral("Template")));
    if (newDoc_->exec() != QDialog::Accepted) return;
    request_.RequestKind = newDoc_->RequestKind();
    request_.RequestTemplate = newDoc_->RequestTemplate();
    FileDialogRequest ask;
    ask.save = true;
    ask.title = QStringLiteral("新規作成");
    ask.folder = settings_.ProgramFolder;
    ask.filter = QString::fromUtf8(DocumentFilter);
    FileDialogAnswer answer = AskFile(this, ask);
    if (!answer.accepted) return;
    QString path = WithDefaultExtension(answer.path, answer.filterIndex == 1);
    if (IsOpen(path)) {
        ShowMessage(this, QStringLiteral("編集中です。"), MsgIcon::Information);
        return;
    }
    request_.RequestFile = path;
    request_.RequestKind = FileExtension(path) == QLatin1String("rst") ? 1 : 0;
    CreateDocumentWindow();
}

void TMDIForm::OpenChild() {
    request_.RequestNew = false;
    FileDialogRequest ask;
    ask.title = QStringLiteral("ﾌｧｲﾙを開く");
    ask.folder = settings_.ProgramFolder;
    ask.filter = QString::fromUtf8(OpenFilter);
    FileDialogAnswer answer = AskFile(this, ask);
    if (!answer.accepted) return;
    OpenPath(answer.path);
}

void TMDIForm::OpenPath(const QString& chosen) {
    request_.RequestNew = false;
    // A name without extension is opened as the kind of the filter's first entry.
    QString path = WithDefaultExtension(chosen, false);
    request_.RequestFile = path;
    if (IsOpen(path)) {
        ShowMessage(this, QStringLiteral("編集中です。"), MsgIcon::Information);
        return;
    }
    switch (KindOfFile(path)) {
    case FileKind::Template:
        request_.RequestKind = 1;
        request_.RequestTemplate = path;
        CreateDocumentWindow();
        break;
    case FileKind::Document:
        request_.RequestKind = 0;
        request_.RequestTemplate.clear();
        CreateDocumentWindow();
        break;
    case FileKind::Html:
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        break;
    }
}

bool TMDIForm::CloseAllDocuments() {
    QList<QMdiSubWindow*> subs = mdi_->subWindowList(QMdiArea::CreationOrder);
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (!(*it)->close()) return false;
    return true;
}

void TMDIForm::closeEvent(QCloseEvent* event) {
    if (!CloseAllDocuments()) {
        event->ignore();
        return;
    }
    event->accept();
}

void TMDIForm::SubWindowActivated(QMdiSubWindow* sub) {
    DocumentWindow* doc = sub ? qobject_cast<DocumentWindow*>(sub->widget()) : nullptr;
    if (doc && doc != lastActive_) {
        lastActive_ = doc;
        doc->FormActivate();
    }
    if (!doc) lastActive_ = nullptr;
    RebuildMenuBar();
}

bool TMDIForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (watched == mdi_->viewport() && (t == QEvent::DragEnter || t == QEvent::DragMove || t == QEvent::Drop)) {
        // The bare client area takes whatever is dragged over it and drops it on the floor.
        auto* de = static_cast<QDropEvent*>(event);
        if (mdi_->viewport()->childAt(de->position().toPoint())) de->ignore();
        else de->acceptProposedAction();
        return true;
    }
    if ((t == QEvent::MouseButtonPress || t == QEvent::NonClientAreaMouseButtonPress) && dropDown_) {
        auto* me = static_cast<QMouseEvent*>(event);
        DocumentWindow* doc = ActiveDocument();
        if (me->button() == Qt::LeftButton && doc) {
            QWidget* w = qobject_cast<QWidget*>(watched);
            const bool toList = w && (w == dropDown_ || dropDown_->isAncestorOf(w));
            const QRect rect(dropDown_->mapToGlobal(QPoint(0, 0)), dropDown_->size());
            if (PressClosesDropDown(me->globalPosition().toPoint(), rect, toList)) {
                QWidget* editor = doc->DropDownReturnEditor();
                if (editor && editor->isVisible()) editor->setFocus();
                if (dropDown_ && dropDown_->isVisible()) {
                    dropDown_->deleteLater();
                    dropDown_ = nullptr;
                }
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMDIForm::ShowHelp() {
    QDesktopServices::openUrl(QUrl::fromLocalFile(settings_.ProgramFile(QStringLiteral("help/index.htm"))));
}

void TMDIForm::ShowHomePage() { QDesktopServices::openUrl(QUrl(settings_.HomePageUrl)); }

void TMDIForm::ShowAbout() {
    TAboutBox about(settings_, this);
    about.exec();
}

}  // namespace tavix
