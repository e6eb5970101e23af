#include "document/filedialogs.h"

#include <QFileDialog>

namespace tavix {

namespace {

FileDialogHandler& Handler() {
    static FileDialogHandler h;
    return h;
}

}  // namespace

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler) {
    FileDialogHandler old = std::move(Handler());
    Handler() = std::move(handler);
    return old;
}

QStringList QtFilters(const QString& windowsFilter) {
    QStringList parts = windowsFilter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        QStringList list = parts[i + 1].split(';');
        // On Windows "*.*" is every file; here it would ask for a dot in the name.
        for (QString& pattern : list)
            if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
        const QString patterns = list.join(' ');
        // Qt reads the patterns from the parentheses; a name without them gets them.
        if (name.contains('(')) {
            int open = name.lastIndexOf('(');
            name = name.left(open) + '(' + patterns + ')';
        } else {
            name += QStringLiteral(" (") + patterns + ')';
        }
        out << name;
    }
    return out;
}

FileDialogAnswer AskFile(QWidget* parent, const FileDialogRequest& request) {
    if (Handler()) return Handler()(request);
    QFileDialog dialog(parent, request.title, request.folder);
    const QStringList filters = QtFilters(request.filter);
    dialog.setNameFilters(filters);
    if (request.filterIndex >= 0 && request.filterIndex < filters.size())
        dialog.selectNameFilter(filters[request.filterIndex]);
    if (request.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    FileDialogAnswer answer;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return answer;
    answer.accepted = true;
    answer.path = dialog.selectedFiles().first();
    answer.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    return answer;
}

}  // namespace tavix
