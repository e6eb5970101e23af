/*
 * Gives Qt a single factory that asks the grid's factory first and the status panels' when that
 * returns null.
 */
#include "document/accessibility.h"

#include <QAccessible>

#include "document/sheetgrid_accessible.h"
#include "document/statuspanels.h"

namespace tavix {

namespace {

QAccessibleInterface* Factory(const QString& key, QObject* object) {
    if (QAccessibleInterface* grid = SheetGridAccessibleFactory(key, object)) return grid;
    return StatusPanelsAccessibleFactory(key, object);
}

}  // namespace

void InstallAccessibleFactories() {
    // The static's initializer runs on the first call only, so repeated calls install nothing
    // more.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

}  // namespace tavix
