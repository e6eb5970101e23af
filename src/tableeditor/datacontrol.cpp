#include "tableeditor/datacontrol.h"

#include "definitions/tablemodel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace tavix::tableeditor {

namespace {

// accessible: what a screen reader says for a button whose face is a sign.
QToolButton* Button(QWidget* parent, const char* name, const QString& text, const QString& hint,
                    const QString& accessible = {}) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setAccessibleName(accessible.isEmpty() ? text : accessible);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(false);
    // Like the data control it stands for, the bar never takes the focus
    // from the grid: an open cell editor stays open while a button is used.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

TDataControl::TDataControl(QWidget* parent) : QFrame(parent), recordset_(new TTableModel(this)) {
    setObjectName(QStringLiteral("datTable"));
    setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    btnFirst = Button(this, "btnFirst", QStringLiteral("|◀"), QStringLiteral("最初のレコード"),
                      QStringLiteral("先頭のレコード"));
    btnPrevious = Button(this, "btnPrevious", QStringLiteral("◀"), QStringLiteral("前のレコード"),
                         QStringLiteral("前のレコード"));
    lblCaption = new QLabel(QStringLiteral("Data1"), this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setAccessibleDescription(QStringLiteral("表の名前"));
    lblCaption->setFrameShape(QFrame::Panel);
    lblCaption->setFrameShadow(QFrame::Sunken);
    lblCaption->setMinimumWidth(120);
    lblCaption->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    btnNext = Button(this, "btnNext", QStringLiteral("▶"), QStringLiteral("次のレコード"),
                     QStringLiteral("次のレコード"));
    btnLast = Button(this, "btnLast", QStringLiteral("▶|"), QStringLiteral("最後のレコード"),
                     QStringLiteral("最後のレコード"));
    btnAdd = Button(this, "btnAdd", QStringLiteral("追加"), QStringLiteral("レコードを追加します"));
    btnDelete = Button(this, "btnDelete", QStringLiteral("削除"), QStringLiteral("現在のレコードを削除します"));
    btnRefresh = Button(this, "btnRefresh", QStringLiteral("更新"), QStringLiteral("最新の情報に更新します"));
    row->addWidget(btnFirst);
    row->addWidget(btnPrevious);
    row->addWidget(lblCaption, 1);
    row->addWidget(btnNext);
    row->addWidget(btnLast);
    row->addSpacing(8);
    row->addWidget(btnAdd);
    row->addWidget(btnDelete);
    row->addWidget(btnRefresh);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

TTableModel* TDataControl::Recordset() const { return recordset_; }
void TDataControl::SetCaption(const QString& caption) { lblCaption->setText(caption); }
// The label itself holds the caption, so there is no second copy to keep in step; before the first
// SetCaption it is "Data1".
QString TDataControl::Caption() const { return lblCaption->text(); }

// Moving and refreshing stay possible in a read-only table. Both buttons start enabled, so a
// read-only table needs a call with false.
void TDataControl::SetEditable(bool editable) {
    btnAdd->setEnabled(editable);
    btnDelete->setEnabled(editable);
}

}  // namespace tavix::tableeditor
