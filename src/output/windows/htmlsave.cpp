/*
 * Asks for a file name and writes the view of a document there as an HTML page, with an empty path
 * standing for both a cancelled dialog and a failed write.
 */
#include "output/windows/htmlsave.h"

#include <QCursor>

#include "document/filedialogs.h"
#include "document/messagebox.h"
#include "output/htmlpage.h"
#include "reference/waitcursor.h"

namespace tavix {

QString AskHtmlFile(QWidget* parent, const QString& programFolder) {
    FileDialogRequest request;
    request.save = true;
    request.title = QStringLiteral("HTML 形式て保存");
    request.folder = programFolder;
    request.filter = QStringLiteral("HTML ﾌｧｲﾙ (*.html)|*.html");
    const FileDialogAnswer answer = AskFile(parent, request);
    if (!answer.accepted || answer.path.isEmpty()) return {};
    return QString::fromStdString(HtmlFileName(answer.path.toStdString()));
}

bool ExportHtml(QWidget* parent, const QString& path, const Document& doc, const TView& view,
                const Definitions& defs) {
    HtmlWriteResult result;
    {
        // The block ends the hourglass before a failure is shown, so the message box does not
        // appear under it; result is declared outside to survive the block.
        WaitCursor wait;
        result = WriteHtmlPage(path.toStdString(), doc, view, defs);
    }
    if (!result.ok) ShowMessage(parent, QString::fromStdString(result.error), MsgIcon::Error);
    return result.ok;
}

QString SaveAsHtml(QWidget* parent, const QString& programFolder, const Document& doc, const TView& view,
                   const Definitions& defs) {
    const QString path = AskHtmlFile(parent, programFolder);
    if (path.isEmpty()) return {};
    // ExportHtml has already told the user about a failure.
    return ExportHtml(parent, path, doc, view, defs) ? path : QString();
}

}  // namespace tavix
