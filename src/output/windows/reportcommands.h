// What the frame calls for the preview and print commands (frame menu, tool
// bar and document window alike): the template dialog, the company
// information, the report built from the active window's selected node, and
// either the preview mode or printing at once.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

#include "output/windows/reportpreview.h"

class QWidget;

namespace tavix {

struct Definitions;
struct Document;
struct TData;
class TSettings;

inline constexpr char ReportDialogTitle[] = "ﾚﾎﾟｰﾄ ﾌｧｲﾙを開く";
inline constexpr char ReportDialogFilter[] =
    "ﾚﾎﾟｰﾄ ﾌｧｲﾙ (*.xlsx;*.xls;*.ods)|*.xlsx;*.xls;*.ods|Microsoft Excel ﾌｧｲﾙ (*.xlsx;*.xls)|*.xlsx;*.xls|"
    "OpenDocument ｽﾌﾟﾚｯﾄﾞｼｰﾄ (*.ods)|*.ods";

struct ReportEnvironment {
    const Definitions* Defs = nullptr;
    const TSettings* Settings = nullptr;  // ProgramFolder, FirstPage, PrintCover, SamePage
    QSqlDatabase SystemDb;                // INFO
    ReportRenderer* Renderer = nullptr;   // null: LibreOffice
    QString CacheFolder;                  // null: TavixCacheFolder()
    TReportPreview::PrinterFactory MakePrinter;  // null: the default printer
    // Called once the template is chosen, before anything of the report is
    // read or built (the frame writes its recovery copies).
    std::function<void()> BeforeBuild;
};

// The template dialog in ProgramFolder; the chosen path, empty on cancel.
QString AskReportTemplate(QWidget* parent, const QString& programFolder);

// The preview command. After the template dialog and the scan, the preview
// widget is made and handed to enterPreviewMode, which puts the frame into
// preview mode and shows the widget (the frame owns it from then on); the
// report is then built with the widget's progress panel and shown. The frame
// leaves preview mode on the widget's closed() signal, which is also emitted
// when building fails after the mode was entered. Returns null when nothing
// is previewed (cancel, no node, a failure: the user has been told).
TReportPreview* StartReportPreview(QWidget* frame, const ReportEnvironment& env, const Document& doc,
                                   const TData* node, const std::function<void(TReportPreview*)>& enterPreviewMode);

// The print command: the same report printed at once, every page, on the
// default printer, without the print dialog. False when nothing was printed.
bool PrintReportNow(QWidget* frame, const ReportEnvironment& env, const Document& doc, const TData* node);

}  // namespace tavix
