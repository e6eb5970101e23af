#include "tableeditor/frmmain.h"

#include "definitions/settings.h"
#include "definitions/tablemodel.h"
#include "definitions/usertables.h"
#include "tableeditor/frmlogin.h"
#include "tableeditor/frmopen.h"
#include "tableeditor/frmtable.h"
#include "tableeditor/messages.h"
#include "tableeditor/startup.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <utility>

namespace tavix::tableeditor {

namespace {

const char IconFileName[] = "PRODUCT.ICO";

void Report(QWidget* parent, const TErrorReport& report) { ShowMessage(parent, ErrorReportText(report)); }

}  // namespace

TfrmMain::TfrmMain(const QString& programFolder, QWidget* parent)
    : QMainWindow(parent), folder_(programFolder) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromUtf8(MainCaption));
    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(mdiArea);

    mnuTable = menuBar()->addMenu(QStringLiteral("ﾃｰﾌﾞﾙ(&T)"));
    mnuTable->setObjectName(QStringLiteral("mnuTable"));
    T_OPEN = mnuTable->addAction(QStringLiteral("開く(&O)..."));
    T_OPEN->setObjectName(QStringLiteral("T_OPEN"));
    T_CLOSE = mnuTable->addAction(QStringLiteral("閉じる(&C)"));
    T_CLOSE->setObjectName(QStringLiteral("T_CLOSE"));
    T_SP = mnuTable->addSeparator();
    T_SP->setObjectName(QStringLiteral("T_SP"));
    T_EXIT = mnuTable->addAction(QStringLiteral("Table Editor を終了する(&X)"));
    T_EXIT->setObjectName(QStringLiteral("T_EXIT"));

    mnuWindow = menuBar()->addMenu(QStringLiteral("ｳｨﾝﾄﾞｳ(&W)"));
    mnuWindow->setObjectName(QStringLiteral("mnuWindow"));
    W_H = mnuWindow->addAction(QStringLiteral("上下に並べて表示(&H)"));
    W_H->setObjectName(QStringLiteral("W_H"));
    W_V = mnuWindow->addAction(QStringLiteral("左右に並べて表示(&V)"));
    W_V->setObjectName(QStringLiteral("W_V"));
    W_C = mnuWindow->addAction(QStringLiteral("重ねて表示(&C)"));
    W_C->setObjectName(QStringLiteral("W_C"));

    connect(T_OPEN, &QAction::triggered, this, [this] { T_OPENClick(); });
    connect(T_CLOSE, &QAction::triggered, this, [this] { T_CLOSEClick(); });
    connect(T_EXIT, &QAction::triggered, this, [this] { T_EXITClick(); });
    connect(W_H, &QAction::triggered, this, [this] { W_HClick(); });
    connect(W_V, &QAction::triggered, this, [this] { W_VClick(); });
    connect(W_C, &QAction::triggered, this, [this] { W_CClick(); });
    // The window list is built when the menu is about to open, so nothing has to update it as
    // tables open and close.
    connect(mnuWindow, &QMenu::aboutToShow, this, [this] { mnuWindowPopup(); });

    frmOpen_ = new TfrmOpen(this);
    // The default prompt; SetLoginPrompt() replaces it, which has an effect on loading only if
    // done before FormLoad().
    login_ = [this](const QString& connect, const QString& error, TLogin& login) {
        return AskLogin(this, connect, error, login);
    };
}

TfrmMain::~TfrmMain() {
    // The table windows hold queries on the database: they go first.
    const QList<QMdiSubWindow*> windows = mdiArea->subWindowList();
    // Left to Qt, child widgets would be deleted in the base class destructor, after the member
    // db_ is already gone. Deleting a form also emits Unloaded, which still needs frmOpen_.
    for (QMdiSubWindow* w : windows) delete w;
    // Covers a frame destroyed without having been closed.
    if (!unloaded_) FormUnload();
}

void TfrmMain::SetLoginPrompt(LoginPrompt prompt) { login_ = std::move(prompt); }
const QString& TfrmMain::ProgramFolder() const { return folder_; }
TDBConnection& TfrmMain::Db() { return db_; }
TfrmOpen* TfrmMain::frmOpen() const { return frmOpen_; }

// Lists the tables in the order they were opened; hidden windows are left out, minimized ones stay
// in.
QList<TfrmTable*> TfrmMain::TableWindows() const {
    QList<TfrmTable*> list;
    for (QMdiSubWindow* w : mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* t = qobject_cast<TfrmTable*>(w->widget()); t && !w->isHidden()) list.append(t);
    return list;
}

TfrmTable* TfrmMain::ActiveTable() const {
    QMdiSubWindow* w = mdiArea->currentSubWindow();
    return w ? qobject_cast<TfrmTable*>(w->widget()) : nullptr;
}

void TfrmMain::FormLoad() {
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // Leaves a margin of 2.5% on each side: a 1920 x 1080 screen at 0,0 gives a window at
        // 48,27 of 1824 x 1026.
        setGeometry(s.x() + qRound(s.width() * 0.025), s.y() + qRound(s.height() * 0.025), qRound(s.width() * 0.95),
                    qRound(s.height() * 0.95));
    }
    OpenDataDatabase();
    // Has to follow OpenDataDatabase(), as the list is read through db_. It also runs when opening
    // failed.
    frmOpen_->Fill(UserTables(db_));
    // Without the file the window keeps its built-in icon.
    const QString iconFile = FindFileNoCase(folder_, QString::fromLatin1(IconFileName));
    if (QFileInfo::exists(iconFile)) {
        QIcon icon;
        QImageReader reader(iconFile);
        // An icon file can hold several images; each readable one is added, so Qt can pick a
        // fitting size. An unreadable one is skipped.
        do {
            const QImage image = reader.read();
            if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
        } while (reader.jumpToNextImage());
        // If no image could be read, the present icon stays.
        if (!icon.isNull()) setWindowIcon(icon);
    }
}

// Opens the connection and then the user database, collecting messages on the way and showing them
// afterwards in a fixed order: the data source's error, the notes, then the failure of the whole
// step. It returns normally on failure, so loading continues.
void TfrmMain::OpenDataDatabase() {
    TSettings settings;
    settings.ProgramFolder = folder_;
    settings.SettingsFile = settings.ProgramFile(QString::fromLatin1(SettingsFileName));
    settings.UseDataSource = SettingIsTrue(ReadConnectSetting(folder_));

    // The data source's own error is reported before the fallback is told.
    QStringList notes;
    // The sink holds a reference to the local notes, so it must be taken out again before this
    // method returns.
    db_.SetMessageSink([&notes](tavix::MsgIcon, const QString& text) { notes.append(text); });
    db_.SetLoginPrompt(login_);
    QString error;
    bool ok = db_.DBConnect(&error);
    // The user database is tried only after the connection succeeded; ok and error then describe
    // the last step that ran.
    if (ok) ok = db_.OpenUserDb(settings, &error);
    db_.SetMessageSink(nullptr);
    db_.SetLoginPrompt(nullptr);

    // Tested apart from ok, because the data source can fail while the fallback still opens.
    if (!db_.LastDataSourceError().isEmpty()) {
        QString source = FindFileNoCase(folder_, QString::fromLatin1(ConnectFileName));
        TConnectFile link;
        // The report names the connect text if the connect file can be read, and otherwise the
        // file's path.
        if (ReadConnectFile(source, link)) source = link.Connect;  // never holds a password
        Report(this, ReportOf(db_.LastDataSourceSqlError(), db_.LastDataSourceError(), source));
    }
    for (const QString& note : notes) ShowMessage(this, note, MsgIcon::Information);
    if (!ok) Report(this, ReportOf(db_.LastSqlError(), error, FindFileNoCase(folder_, QString::fromLatin1(UserDbFileName))));
}

TfrmTable* TfrmMain::OpenTable(int index) {
    if (index < 0 || index >= frmOpen_->Count() || frmOpen_->IsOpen(index)) return nullptr;
    auto* form = new TfrmTable;
    if (!form->ShowTable(db_.UserDb(), frmOpen_->Entry(index), index)) {
        delete form;
        return nullptr;
    }
    connect(form, &TfrmTable::Unloaded, this, [this](int listIndex) { frmOpen_->SetOpen(listIndex, false); });
    // A server that went away and came back is reached again on the next
    // save, with a login asked again (the password is not kept).
    if (db_.UsingDataSource())
        form->Recordset()->SetReconnect([this](QString* error) { return db_.ReconnectUserDb(login_, error); });
    frmOpen_->SetOpen(index, true);
    QMdiSubWindow* window = mdiArea->addSubWindow(form);
    window->setAttribute(Qt::WA_DeleteOnClose);
    const QSize area = mdiArea->viewport()->size();
    window->resize(qMax(480, area.width() * 2 / 3), qMax(320, area.height() * 2 / 3));
    window->show();
    mdiArea->setActiveSubWindow(window);
    form->setFocus();
    return form;
}

void TfrmMain::T_OPENClick() {
    if (frmOpen_->Execute() != TfrmOpen::Result::Open) return;
    // The list keeps its selection after the dialog closes, so the choice can still be read here.
    OpenTable(frmOpen_->Selected());
}

void TfrmMain::T_CLOSEClick() {
    // The sub-window asks the form inside to close, and the form can refuse while its row is
    // unsaved.
    if (QMdiSubWindow* w = mdiArea->currentSubWindow()) w->close();
}

void TfrmMain::T_EXITClick() { close(); }

// Collects the windows to tile, in the order they were opened. Minimized ones are skipped, and
// maximized ones are restored on the way, so calling this changes the screen.
QList<QMdiSubWindow*> TfrmMain::ArrangedWindows() const {
    QList<QMdiSubWindow*> list;
    for (QMdiSubWindow* w : mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (w->isHidden() || w->isMinimized()) continue;
        if (w->isMaximized()) w->showNormal();
        list.append(w);
    }
    return list;
}

void TfrmMain::W_HClick() {
    const QList<QMdiSubWindow*> list = ArrangedWindows();
    if (list.isEmpty()) return;
    const QRect area = mdiArea->viewport()->rect();
    const int n = int(list.size());
    for (int i = 0; i < n; ++i) {
        // Multiplying before dividing spreads the rounding, so the strips meet without a gap: a
        // height of 500 with three windows gives edges at 0, 166, 333 and 500.
        const int top = area.height() * i / n;
        const int bottom = area.height() * (i + 1) / n;
        list[i]->setGeometry(0, top, area.width(), bottom - top);
    }
}

void TfrmMain::W_VClick() {
    const QList<QMdiSubWindow*> list = ArrangedWindows();
    if (list.isEmpty()) return;
    const QRect area = mdiArea->viewport()->rect();
    const int n = int(list.size());
    for (int i = 0; i < n; ++i) {
        // Same edge calculation as in W_HClick(), across the width: 1000 with three windows gives
        // 0, 333, 666 and 1000.
        const int left = area.width() * i / n;
        const int right = area.width() * (i + 1) / n;
        list[i]->setGeometry(left, 0, right - left, area.height());
    }
}

void TfrmMain::W_CClick() { mdiArea->cascadeSubWindows(); }

void TfrmMain::mnuWindowPopup() {
    for (QAction* a : std::as_const(windowList_)) {
        // Last time's entries, separator included, are taken out before the list is built anew.
        mnuWindow->removeAction(a);
        a->deleteLater();
    }
    windowList_.clear();
    QList<QMdiSubWindow*> windows = mdiArea->subWindowList(QMdiArea::CreationOrder);
    windows.removeIf([](QMdiSubWindow* w) { return w->isHidden(); });
    if (windows.isEmpty()) return;
    windowList_.append(mnuWindow->addSeparator());
    QMdiSubWindow* current = mdiArea->currentSubWindow();
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* w = windows[i];
        // The first nine entries get their digit as access key; from the tenth on the number is
        // plain text. The title is appended after arg(), so a percent sign in it is not taken as a
        // placeholder.
        const QString prefix = i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QStringLiteral("%1 ").arg(i + 1);
        QAction* a = mnuWindow->addAction(prefix + w->windowTitle());
        a->setCheckable(true);
        a->setChecked(w == current);
        connect(a, &QAction::triggered, this, [this, w] { mdiArea->setActiveSubWindow(w); });
        windowList_.append(a);
    }
}

// Returns true when the user agreed to quit and all visible table windows have closed.
bool TfrmMain::FormQueryUnload() {
    MessageRequest ask;
    ask.text = QStringLiteral("Table Editor を終了します。");
    ask.title = QString::fromUtf8(ConfirmTitle);
    ask.icon = MsgIcon::Question;
    ask.buttons = MsgButtons::YesNo;
    if (ShowMessage(this, ask) != MsgAnswer::Yes) return false;
    // A window whose row cannot be saved may stay; then so does the program.
    bool all = true;
    // The loop goes on after a refusal, so the other windows are closed even though the program
    // then stays open.
    for (QMdiSubWindow* w : mdiArea->subWindowList())
        if (!w->isHidden() && !w->close()) all = false;
    return all;
}

void TfrmMain::FormUnload() {
    // Stops the destructor and a second close event from doing this again.
    unloaded_ = true;
    db_.Close();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (!unloaded_) {
        // By the time this succeeds the table forms have closed their record sets, so FormUnload()
        // can close the database under them.
        if (!FormQueryUnload()) {
            event->ignore();
            return;
        }
        FormUnload();
    }
    event->accept();
}

}  // namespace tavix::tableeditor
