// Where the table reference window puts a chosen master record: the sheet
// shown by the active document window. The window's commands implement it;
// tests use a stand-in.
#pragma once

#include <functional>
#include <vector>

#include "engine/editcontext.h"
#include "engine/reference.h"

namespace tavix {

class ReferenceTarget {
public:
    virtual ~ReferenceTarget() = default;
    // Appends the records as rows of the sheet shown (InsertMasterRecords
    // with the window's EditContext and default row template) and applies
    // the result through the window's refresh path.
    virtual EditResult InsertReferenceRows(const std::vector<MasterRecord>& records) = 0;
};

// The active document window's target; null when no document window is open.
using ReferenceTargetProvider = std::function<ReferenceTarget*()>;

}  // namespace tavix
