// "HTML 形式で保存(&H)..." of the frame and of the document window: asks for
// the file, then writes the page of the active document.
#pragma once

#include <QString>

#include "engine/catalogue.h"
#include "engine/record.h"
#include "definitions/views.h"

class QWidget;

namespace tavix {

// The save dialog of the command (AskFile, which tests answer through
// SetFileDialogHandler): the chosen name gets ".html" when its file name
// holds no "."; empty when cancelled.
QString AskHtmlFile(QWidget* parent, const QString& programFolder);

// Writes the page with the hourglass cursor (the previous cursor comes back)
// and reports a failure through a message naming the file and the reason.
bool ExportHtml(QWidget* parent, const QString& path, const Document& doc, const TView& view,
                const Definitions& defs);

// Both: the path written, or empty when cancelled or the write failed.
QString SaveAsHtml(QWidget* parent, const QString& programFolder, const Document& doc, const TView& view,
                   const Definitions& defs);

}  // namespace tavix
