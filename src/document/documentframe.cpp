/*
 * Hands out fixed lists of command names for two moments of a document window, its activation and
 * its closing; what happens to the commands is up to the caller.
 */
#include "document/documentframe.h"

namespace tavix {

QStringList DocumentButtonsOnActivate() {
    return {"Save", "Print", "Preview", "btnChild", "Cut", "ClipCopy", "Paste", "RowInsert", "RowDelete",
            "btnSheet", "RefBtn", "BtnAppend", "Find", "btnView", "btnDecup", "btnDecdown", "btnLeft",
            "btnCenter", "btnRight", "btnProp", "Tmp"};
}

// The same names as on activation, in another order, plus "Parent".
QStringList DocumentButtonsOnClose() {
    return {"Save", "Print", "Preview", "Cut", "ClipCopy", "Paste", "Parent", "btnChild", "RowInsert",
            "RowDelete", "btnSheet", "RefBtn", "BtnAppend", "Find", "btnView", "Tmp", "btnDecup", "btnDecdown",
            "btnLeft", "btnCenter", "btnRight", "btnProp"};
}

}  // namespace tavix
