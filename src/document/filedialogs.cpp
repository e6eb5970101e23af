#include "document/filedialogs.h"
#include "document/messagebox.h"

#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QXmlStreamReader>

namespace tavix {

namespace {

FileDialogHandler& Handler() {
    static FileDialogHandler h;
    return h;
}

struct OwnType {
    QRegularExpression Glob;
    QString Comment;
};

// The MIME types of our files, read once from the same file the desktop registers.
const QList<OwnType>& OwnTypes() {
    static const QList<OwnType> types = [] {
        QList<OwnType> out;
        QFile file(QStringLiteral(":/mime/tavix-mime.xml"));
        if (!file.open(QIODevice::ReadOnly)) return out;
        QXmlStreamReader xml(&file);
        QStringList globs;
        QString comment, japanese;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("mime-type")) {
                globs.clear();
                comment.clear();
                japanese.clear();
            } else if (xml.isStartElement() && xml.name() == QLatin1String("glob")) {
                globs << xml.attributes().value(QLatin1String("pattern")).toString();
            } else if (xml.isStartElement() && xml.name() == QLatin1String("comment")) {
                const bool ja = xml.attributes().value(QLatin1String("xml:lang")) == QLatin1String("ja");
                (ja ? japanese : comment) = xml.readElementText();
            } else if (xml.isEndElement() && xml.name() == QLatin1String("mime-type")) {
                for (const QString& g : globs) {
                    // Globs match without regard to case, as the desktop's MIME database reads them.
                    QRegularExpression re(QRegularExpression::wildcardToRegularExpression(g),
                                          QRegularExpression::CaseInsensitiveOption);
                    out << OwnType{re, japanese.isEmpty() ? comment : japanese};
                }
            }
        }
        return out;
    }();
    return types;
}

// The type column names our files as the desktop does, in Japanese.
class FileTypes : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) return QStringLiteral("ファイル フォルダー");
        const QString own = DocumentTypeName(info.fileName());
        return own.isEmpty() ? QFileIconProvider::type(info) : own;
    }
};

// The dates as a Japanese desktop writes them ("2024/04/01 9:05"): Qt takes the
// system locale's form, which on most machines is English.
class JapaneseDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        if (index.column() == DateColumn && role == Qt::DisplayRole) {
            if (auto* files = qobject_cast<QFileSystemModel*>(sourceModel())) {
                const QDateTime when = files->lastModified(mapToSource(index));
                if (when.isValid()) return when.toString(QStringLiteral("yyyy/MM/dd H:mm"));
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
    static constexpr int DateColumn = 3;
};

// The places on the left wide enough for their names.
void FitSidebar(QFileDialog& dialog) {
    auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    if (!sidebar || !splitter || splitter->count() != 2 || !sidebar->model()) return;
    const QFontMetrics fm(sidebar->font());
    int widest = 0;
    for (int r = 0; r < sidebar->model()->rowCount(); ++r)
        widest = std::max(widest, fm.horizontalAdvance(sidebar->model()->index(r, 0).data().toString()));
    const int icon = sidebar->iconSize().isValid() ? sidebar->iconSize().width()
                                                   : sidebar->style()->pixelMetric(QStyle::PM_SmallIconSize);
    const int want = std::min(widest + icon + 4 * fm.averageCharWidth() + 2 * sidebar->frameWidth(),
                              splitter->width() / 3);
    const QList<int> sizes = splitter->sizes();
    if (sizes[0] >= want) return;
    splitter->setSizes({want, std::max(0, sizes[0] + sizes[1] - want)});
}

// Widens the columns to their contents and the dialog to the columns, within
// the screen; room to spare goes to the names.
void FitColumns(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view || !view->model()) return;
    QHeaderView* header = view->header();
    QList<int> before;
    for (int c = 0; c < header->count(); ++c) before << header->sectionSize(c);
    header->resizeSections(QHeaderView::ResizeToContents);
    int needed = 0;
    for (int c = 0; c < header->count(); ++c) {
        // A column the user widened stays as wide.
        if (header->sectionSize(c) < before[c]) header->resizeSection(c, before[c]);
        if (!header->isSectionHidden(c)) needed += header->sectionSize(c);
    }
    const int scrollBar = view->verticalScrollBar()->sizeHint().width();
    const int lack = needed + scrollBar - view->viewport()->width();
    if (lack > 0) {
        const QRect screen = dialog.screen()->availableGeometry();
        QRect r = dialog.geometry();
        r.setWidth(std::min(dialog.width() + lack, screen.width()));
        if (r.right() > screen.right()) r.moveRight(screen.right());
        if (r.left() < screen.left()) r.moveLeft(screen.left());
        const int still = lack - (r.width() - dialog.width());
        dialog.setGeometry(r);
        // On a narrow screen the longest names give way; size, type and date stay whole.
        if (still > 0)
            header->resizeSection(0, std::max(header->sectionSize(0) - still, header->sectionSizeHint(0)));
    } else if (lack < 0) {
        header->resizeSection(0, header->sectionSize(0) - lack);
    }
}

}  // namespace

QString DocumentTypeName(const QString& fileName) {
    for (const OwnType& t : OwnTypes())
        if (t.Glob.match(fileName).hasMatch()) return t.Comment;
    return QString();
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler) {
    FileDialogHandler old = std::move(Handler());
    Handler() = std::move(handler);
    return old;
}
QString DocumentFilter(DocumentFilterTail tail) {
    QString filter = QStringLiteral("Tavix ﾄﾞｷｭﾒﾝﾄ (*.rsf)|*.rsf|ﾃﾝﾌﾟﾚｰﾄ (*.rst)|*.rst");
    switch (tail) {
    case DocumentFilterTail::None: break;
    case DocumentFilterTail::HtmlPages: filter += QStringLiteral("|HTML ﾄﾞｷｭﾒﾝﾄ (*.html;*.htm)|*.html;*.htm"); break;
    case DocumentFilterTail::AllFiles: filter += QStringLiteral("|全てのﾌｧｲﾙ|*.*"); break;
    }
    return filter;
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

namespace {

// The extension of a filter's first pattern: "Name (*.rsf *.x)" gives "rsf",
// "Name (*)" nothing.
QString FilterSuffix(const QString& filter) {
    const qsizetype open = filter.lastIndexOf('(');
    const QString first = filter.mid(open + 1).section(' ', 0, 0).remove(')');
    return first.startsWith(QLatin1String("*.")) ? first.mid(2) : QString();
}

// What a name typed without an extension becomes under the chosen entry, as
// the callers complete it: the entry's extension, else the first entry's.
QString DefaultSuffix(const QStringList& filters, const QString& chosen) {
    const QString suffix = FilterSuffix(chosen);
    return suffix.isEmpty() && !filters.isEmpty() ? FilterSuffix(filters.first()) : suffix;
}

}  // namespace

FileDialogAnswer AskFile(QWidget* parent, const FileDialogRequest& request) {
    if (Handler()) return Handler()(request);
    FileTypes types;  // outlives the dialog's model
    QFileDialog dialog(parent, request.title, request.folder);
    // Qt's own dialog: it speaks the program's Japanese and shows our type names
    // whatever the desktop's language and dialogs are.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&types);
    dialog.setProxyModel(new JapaneseDates(&dialog));
    dialog.setViewMode(QFileDialog::Detail);
    const QStringList filters = QtFilters(request.filter);
    dialog.setNameFilters(filters);
    if (request.filterIndex >= 0 && request.filterIndex < filters.size())
        dialog.selectNameFilter(filters[request.filterIndex]);
    if (request.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The question about replacing a file is asked of the name that will be written.
        dialog.setDefaultSuffix(DefaultSuffix(filters, dialog.selectedNameFilter()));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, filters](const QString& chosen) { dialog.setDefaultSuffix(DefaultSuffix(filters, chosen)); });
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    const int line = dialog.fontMetrics().height();
    dialog.resize(line * 52, line * 30);
    // The folder's entries arrive from a thread: fit the columns whenever a folder is read.
    if (auto* model = dialog.findChild<QFileSystemModel*>())
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog, [&dialog] { FitColumns(dialog); });
    QTimer::singleShot(0, &dialog, [&dialog] {
        FitSidebar(dialog);
        FitColumns(dialog);
    });
    FileDialogAnswer answer;
    if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return answer;
    answer.accepted = true;
    answer.path = dialog.selectedFiles().first();
    answer.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    return answer;
}

}  // namespace tavix
