// Makes Enter (either key) in the watched input controls move the focus on
// as Tab does, also when a dialog has a default button. A drop-down list
// that is open keeps its own Enter.
#pragma once

#include <QObject>

class QWidget;

namespace tavix {

class EnterAsTab : public QObject {
public:
    explicit EnterAsTab(QObject* parent) : QObject(parent) {}
    void Watch(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tavix
