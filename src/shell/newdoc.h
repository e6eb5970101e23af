// The "新規作成" dialog: a new blank document or one made from a template of
// the program's template folder.
#pragma once

#include <QDialog>

class QButtonGroup;
class QListWidget;
class QTabWidget;
class QToolButton;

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
    QListWidget* standardList() const { return standard_; }
    QListWidget* templateList() const { return templates_; }
    QToolButton* viewButton(int i) const;  // 0 一覧, 1 詳細, 2 大きいｱｲｺﾝ, 3 小さいｱｲｺﾝ

private:
    void btnOkClick();
    void ChooseStandard();
    void ChooseTemplate();
    void SetListStyle(int button);

    QTabWidget* tabs_;
    QListWidget* standard_;
    QListWidget* templates_;
    QButtonGroup* viewButtons_;
    QString folder_;
    int requestKind_ = 0;
    QString requestTemplate_;
};

}  // namespace tavix
