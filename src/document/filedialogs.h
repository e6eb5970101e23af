// Open and save dialogs with the Windows-style filter text "Name|pattern|...".
// Tests install a handler that answers instead of a dialog.
#pragma once

#include <functional>
#include <QString>
#include <QStringList>

class QWidget;

namespace tavix {

struct FileDialogRequest {
    bool save = false;         // save dialog (asks before overwriting), else open (file must exist)
    QString title;
    QString folder;
    QString filter;            // "Tavix ﾄﾞｷｭﾒﾝﾄ (*.rsf)|*.rsf|..."
    int filterIndex = 0;       // selected entry, 0-based
};

struct FileDialogAnswer {
    bool accepted = false;
    QString path;
    int filterIndex = 0;
};

FileDialogAnswer AskFile(QWidget* parent, const FileDialogRequest& request);

using FileDialogHandler = std::function<FileDialogAnswer(const FileDialogRequest&)>;
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);

// The type name a file dialog shows for a document (".rsf") or template
// (".rst"): the Japanese comment of the MIME type that scripts/install-desktop
// registers for it (data/desktop/tavix-mime.xml); empty for other files.
QString DocumentTypeName(const QString& fileName);

// The filter of the dialogs that open and save documents: documents and
// templates, then HTML pages (open) or all files (save as).
enum class DocumentFilterTail { None, HtmlPages, AllFiles };
QString DocumentFilter(DocumentFilterTail tail = DocumentFilterTail::None);

// "A (*.x)|*.x|B|*.y;*.z" → {"A (*.x)", "B (*.y *.z)"}: Qt's form of each entry.
QStringList QtFilters(const QString& windowsFilter);

}  // namespace tavix
