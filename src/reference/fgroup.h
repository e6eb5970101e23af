// TFGroup, the reference group dialog ("テーブル参照グループ"): edits
// sysfilter as a tree inside one transaction that "OK" commits and
// "キャンセル", Esc and the close box roll back.
#pragma once

#include <QDialog>
#include <QSqlDatabase>

#include "definitions/database.h"
#include "definitions/sysfilter.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace tavix {

class TFGroup : public QDialog {
    Q_OBJECT
public:
    // db is the user database; messages shows the database's message when
    // a change cannot be made.
    TFGroup(QSqlDatabase db, MessageSink messages, QWidget* parent = nullptr);
    ~TFGroup() override;

    // Whether the transaction was started on opening (else every change is final).
    bool TransactionStarted() const { return groups_.InTransaction(); }
    // The group id of a node.
    static int IdOf(const QTreeWidgetItem* node);

    QTreeWidget* Outline1;
    QLineEdit* edtCaption;
    QWidget* pnlFilter;
    QLineEdit* edtTable;
    QLineEdit* edtField;
    QLineEdit* edtFilter;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QPushButton* Button1;
    QPushButton* Button5;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button2;
    QPushButton* cmdCancel;

    void Button1Click();  // 追加
    void Button5Click();  // 挿入
    void Button3Click();  // 更新
    void Button4Click();  // 削除
    void Button2Click();  // OK
    void cmdCancelClick();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormInit();
    void SetTreeData(int parent, QTreeWidgetItem* node);
    void Outline1Change(QTreeWidgetItem* node);
    void Outline1Expanding(QTreeWidgetItem* node);
    QTreeWidgetItem* NewNode(int id, const QString& caption);
    TGroupFields Fields() const;
    void EnableEditing(bool treeHasNodes);
    void Report();

    TSysFilter groups_;
    MessageSink messages_;
    bool centred_ = false;
};

}  // namespace tavix
