/*
 * Lets the user name an ODBC data source by picking a row or typing a connect text. The text field
 * is the single source of the result: selecting a row only writes "DSN=" and its name there, and
 * OK reads nothing but the field. Both constructors end in Build, which fills the list, connects
 * the signals and then selects the first row. Choose wraps the whole exchange in one call and
 * hands back the text only after OK.
 */
#include "shell/datasourcedialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "document/dialogs/dialogrows.h"
#include "document/messagebox.h"

namespace tavix {

namespace {

// Item data role in column 0 that holds the bare source name for lstSourcesSelect.
constexpr int NameRole = Qt::UserRole;

}  // namespace

TDataSourceDialog::TDataSourceDialog(QWidget* parent) : QDialog(parent) {
    QList<TOdbcDataSource> sources;
    QString problem;
    // A listing problem does not stop the dialog: Build shows it as a label, and a connect text
    // can still be typed.
    ListOdbcDataSources(sources, &problem);
    Build(sources, problem);
}

TDataSourceDialog::TDataSourceDialog(const QList<TOdbcDataSource>& sources, QWidget* parent) : QDialog(parent) {
    Build(sources, QString());
}

void TDataSourceDialog::Build(const QList<TOdbcDataSource>& sources, const QString& problem) {
    setWindowTitle(QStringLiteral("データ ソースの選択"));
    setModal(true);
    resize(460, 300);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("データ ソース:"), this));
    lstSources = new QTreeWidget(this);
    lstSources->setObjectName(QStringLiteral("lstSources"));
    lstSources->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("種類"), QStringLiteral("ドライバー")});
    lstSources->header()->resizeSection(0, 150);
    lstSources->header()->resizeSection(1, 70);
    lstSources->setRootIsDecorated(false);
    lstSources->setItemsExpandable(false);
    lstSources->setUniformRowHeights(true);
    lstSources->setSelectionMode(QAbstractItemView::SingleSelection);
    lstSources->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (const TOdbcDataSource& s : sources) {
        auto* item = new QTreeWidgetItem(
            lstSources, {s.Name, s.System ? QStringLiteral("システム") : QStringLiteral("ユーザー"), s.Driver});
        item->setData(0, NameRole, s.Name);
    }
    layout->addWidget(lstSources, 1);
    if (!problem.isEmpty()) layout->addWidget(new QLabel(problem, this));
    auto* connectLabel = new QLabel(QStringLiteral("接続文字列(&C):"), this);
    edtConnect = new QLineEdit(this);
    edtConnect->setObjectName(QStringLiteral("edtConnect"));
    edtConnect->setPlaceholderText(QStringLiteral("DSN=名前 または DRIVER={ドライバー};SERVER=...;DATABASE=..."));
    connectLabel->setBuddy(edtConnect);
    layout->addWidget(connectLabel);
    layout->addWidget(edtConnect);
    auto* note = new QLabel(QStringLiteral("パスワードは保存されません。必要なときに尋ねます。"), this);
    layout->addWidget(note);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    layout->addLayout(ButtonRow({btnOk, btnCancel}));
    btnCancel->setAutoDefault(true);  // Enter on a focused キャンセル cancels
    connect(lstSources, &QTreeWidget::itemSelectionChanged, this, &TDataSourceDialog::lstSourcesSelect);
    // A double click goes through the same check as OK, and like OK it takes the text in the
    // field.
    connect(lstSources, &QTreeWidget::itemDoubleClicked, this, &TDataSourceDialog::btnOkClick);
    connect(btnOk, &QPushButton::clicked, this, &TDataSourceDialog::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    if (lstSources->topLevelItemCount() > 0) {
        // Must come after the connections above: the selection signal is what puts the first
        // source into edtConnect.
        lstSources->setCurrentItem(lstSources->topLevelItem(0));
        lstSources->setFocus();
    } else {
        edtConnect->setFocus();
    }
}

void TDataSourceDialog::lstSourcesSelect() {
    const QTreeWidgetItem* item = lstSources->currentItem();
    // A row named Sales gives "DSN=Sales", replacing whatever was typed. When the selection is
    // cleared, the text stays.
    if (item && item->isSelected()) edtConnect->setText(QStringLiteral("DSN=") + item->data(0, NameRole).toString());
}

QString TDataSourceDialog::ConnectText() const { return NormalisedConnectText(edtConnect->text()); }

void TDataSourceDialog::btnOkClick() {
    // The check sees the same normalised text that the caller will get, and a text that names no
    // source keeps the dialog open.
    if (!NamesDataSource(ConnectText())) {
        ShowMessage(this, QString::fromUtf8(NoDataSourceMessage), MsgIcon::Error);
        edtConnect->setFocus();
        return;
    }
    accept();
}

bool TDataSourceDialog::Choose(QWidget* parent, QString& connect) {
    TDataSourceDialog dialog(parent);
    if (ExecDialog(dialog) != QDialog::Accepted) return false;
    // Reached only through accept(), so the text has passed the check in btnOkClick. On cancel the
    // caller's connect is left untouched.
    connect = dialog.ConnectText();
    return true;
}

}  // namespace tavix
