// The data source chooser: the ODBC data sources unixODBC knows (the user's
// and the system's, with their drivers) and a field for a full connect text.
#pragma once

#include <QDialog>
#include <QList>

#include "definitions/datasource.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace tavix {

inline constexpr char NoDataSourceMessage[] = "データ ソースを選択するか、接続文字列を入力して下さい。";

class TDataSourceDialog : public QDialog {
    Q_OBJECT
public:
    // Lists the sources at once; sources replaces the driver manager's list
    // (tests).
    explicit TDataSourceDialog(QWidget* parent = nullptr);
    TDataSourceDialog(const QList<TOdbcDataSource>& sources, QWidget* parent);

    // After OK: the connect text, "ODBC;" in front.
    QString ConnectText() const;
    // The chooser of TDataSourceHooks: shows a dialog over parent.
    static bool Choose(QWidget* parent, QString& connect);

    QTreeWidget* lstSources;
    QLineEdit* edtConnect;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    void Build(const QList<TOdbcDataSource>& sources, const QString& problem);
    void lstSourcesSelect();
    void btnOkClick();
};

}  // namespace tavix
