// Printing rendered report pages through QPrinter at the printer's
// resolution, page by page in bands so that a 1200 dpi page does not need
// half a gigabyte at once.
#pragma once

#include <QString>

#include "output/windows/frmprint.h"

class QPdfDocument;
class QPrinter;

namespace tavix {

inline constexpr char PrintTitle[] = "Tavix 文書";

// Prints pages choice.From .. choice.To (1-based) choice.Copies times,
// collated, each PDF page on a sheet of its own size. False with a message.
bool PrintPdfPages(QPdfDocument& pdf, QPrinter& printer, const PrintChoice& choice, QString* error);

}  // namespace tavix
