// The rules by which file names become document kinds, names and save paths.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>

namespace tavix {

enum class FileKind { Document, Template, Html };

// The text after the first "." of the file name (not of the folder); empty when none.
QString FileExtension(const QString& path);
// By the extension, compared exactly: "rst" template, "htm"/"html" HTML, anything else a document.
FileKind KindOfFile(const QString& path);
// The file name without folder, cut before its first ".".
QString DocNameOf(const QString& path);
// Where a window created for path saves: its folder + DocName + ".rst" or ".rsf".
QString SavePathOf(const QString& path, int docKind);
// The window caption of a document window for the selected node's path text.
QString WindowCaption(int docKind, const QString& docName, const QString& path);
// A chosen name without "." gets ".rst" when the template filter was chosen, else ".rsf".
QString WithDefaultExtension(const QString& path, bool templateFilter);
// "999ﾊﾞｲﾄ", "1KB" ... as the new-document dialog lists template sizes.
QString SizeText(qint64 bytes);
// Where the frame starts on a screen of the given size.
QRect FramePlacement(const QSize& screen, int captionHeight, int frameWidth);

}  // namespace tavix
