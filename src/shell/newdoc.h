// The "新規作成" dialog: a new blank document or one made from a template of
// the program's template folder.
#pragma once

#include <QDialog>

class QAbstractItemView;
class QButtonGroup;
class QListView;
class QStackedWidget;
class QStandardItemModel;
class QTabWidget;
class QToolButton;
class QTreeView;

namespace tavix {

class TNewDoc : public QDialog {
    Q_OBJECT
public:
    explicit TNewDoc(QWidget* parent = nullptr);

    // Fills both lists from templateFolder and resets the dialog to its start state.
    void Prepare(const QString& templateFolder);
    // After OK: 0 (a document) and the template file chosen, empty for none.
    int RequestKind() const { return requestKind_; }
    QString RequestTemplate() const { return requestTemplate_; }

    QTabWidget* tabs() const { return tabs_; }
    // The items of a list: column 0 the caption (its Qt::UserRole the file
    // size), columns 1.. the sub-items shown in report style.
    QStandardItemModel* standardItems() const { return lists_[0].model; }
    QStandardItemModel* templateItems() const { return lists_[1].model; }
    // The view a list is shown in now (icons and list styles, or report style).
    QAbstractItemView* standardList() const { return ShownView(0); }
    QAbstractItemView* templateList() const { return ShownView(1); }
    QListView* iconView(int list) const { return lists_[list].icons; }
    QTreeView* reportView(int list) const { return lists_[list].report; }
    QToolButton* viewButton(int i) const;  // 0 一覧, 1 詳細, 2 大きいｱｲｺﾝ, 3 小さいｱｲｺﾝ

private:
    struct List {
        QStandardItemModel* model = nullptr;
        QStackedWidget* page = nullptr;
        QListView* icons = nullptr;
        QTreeView* report = nullptr;
    };
    List MakeList(const QStringList& captions);
    QAbstractItemView* ShownView(int list) const;
    bool HasSelection(int list) const;
    void btnOkClick();
    void ChooseStandard();
    void ChooseTemplate();
    void SetListStyle(int button);

    QTabWidget* tabs_;
    List lists_[2];  // 0 標準, 1 テンプレート
    QButtonGroup* viewButtons_;
    QString folder_;
    int requestKind_ = 0;
    QString requestTemplate_;
};

}  // namespace tavix
