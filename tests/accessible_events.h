// Accessibility switched on for a test as a screen reader would switch it
// on, and the events Qt would send it recorded.
#pragma once

#include <QAccessible>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <vector>

namespace tavix::testing {

// Records the accessibility events of the process while it lives.
class AccessibleEvents {
public:
    struct Event {
        QAccessible::Event Type;
        QObject* Object;
        int Child;
        int ModelChange;  // QAccessibleTableModelChangeEvent's kind, or -1
    };
    AccessibleEvents() {
        Events().clear();
        Platform()->setActive(true);
        previous_ = QAccessible::installUpdateHandler(&Record);
    }
    ~AccessibleEvents() {
        QAccessible::installUpdateHandler(previous_);
        Platform()->setActive(false);
    }
    static std::vector<Event>& Events() {
        static std::vector<Event> events;
        return events;
    }
    void Clear() { Events().clear(); }

private:
    static QPlatformAccessibility* Platform() { return QGuiApplicationPrivate::platformIntegration()->accessibility(); }
    static void Record(QAccessibleEvent* e) {
        int change = -1;
        if (e->type() == QAccessible::TableModelChanged)
            change = static_cast<QAccessibleTableModelChangeEvent*>(e)->modelChangeType();
        Events().push_back({e->type(), e->object(), e->child(), change});
    }
    QAccessible::UpdateHandler previous_ = nullptr;
};

}  // namespace tavix::testing
