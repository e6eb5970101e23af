// What a drag carries between the program's windows: a document window's
// sheet tree or grid (named by its document, so that the drop finds the
// window it started in) or a record of the table reference window. Our own
// MIME type; rows dragged out to other programs also carry plain text.
#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <Qt>

#include "engine/dropops.h"
#include "engine/reference.h"

class QDrag;
class QMimeData;

namespace tavix {

inline constexpr const char* DragMimeType = "application/x-tavix-drag";

struct DragPayload {
    DragKind Kind = DragKind::Tree;
    // The document of the window the drag started in. Only ever compared
    // with the documents of open windows, never followed. Null for a record.
    const Document* Doc = nullptr;
    MasterRecord Record;  // DragKind::Master
};

// The data of a drag; text, when given, is offered as plain text too.
QMimeData* DragData(const DragPayload& payload, const QString& text = {});
// What data carries. None for data of other programs, for damaged data, and
// for a window's drag from another run of the program (its documents are
// not ours); a reference record is taken from any run.
std::optional<DragPayload> ReadDragData(const QMimeData* data);

// Runs a drag as QDrag::exec does. exec runs an event loop of its own until
// the drop, so tests put a runner in its place; returns the previous one.
// The drag (made with new) is let go of afterwards either way.
using DragRunner = std::function<Qt::DropAction(QDrag& drag, Qt::DropActions actions, Qt::DropAction preferred)>;
DragRunner SetDragRunner(DragRunner runner);
Qt::DropAction RunDrag(QDrag& drag, Qt::DropActions actions, Qt::DropAction preferred);

}  // namespace tavix
