/*
 * Turns a command target's view and focus into catalogue columns and a record, a focused summary
 * field taking precedence over the current grid row.
 */
#include "engine/commandtarget.h"

namespace tavix {

std::vector<int> CommandTarget::ViewColumns() const {
    std::vector<int> out;
    out.reserve(Columns.size());
    for (const BlockColumn& c : Columns) out.push_back(c.Column);
    return out;
}

GridRowRef CommandTarget::Current() const {
    if (Focus == FocusRole::SummaryField) return {FieldRecord, false};
    return GridRowRecord(Sheet, CurrentRow, TopRow, Visible);
}

}  // namespace tavix
