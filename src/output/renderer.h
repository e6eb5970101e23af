// Turning a filled workbook into pages, and old template formats into
// ".xlsx", behind one interface. The one renderer built is LibreOffice run
// headless: a private profile folder (a user's running LibreOffice is left
// alone), a time limit, and its own message when it fails.
#pragma once

#include <QString>
#include <QStringList>

namespace tavix {

enum class RenderFormat { Pdf, Xlsx };

// The work folders of conversions: <temp>/tavix-render-<pid>-<start>-XXXXXX.
inline constexpr char RenderFolderPrefix[] = "tavix-render";
// A kept office's own profile, while another run holds the kept one.
inline constexpr char OfficeProfilePrefix[] = "tavix-office";

class ReportRenderer {
public:
    virtual ~ReportRenderer() = default;
    // Converts the workbook file input into output (written safely). False
    // with a message for the user.
    virtual bool Convert(const QString& input, const QString& output, RenderFormat format, QString* error) = 0;
    // A conversion is coming soon (the template dialog has opened): start
    // whatever takes long. Nothing for a renderer without such a start.
    virtual void WarmUp() {}
};

class LibreOfficeRenderer : public ReportRenderer {
public:
    // profileFolder: the private LibreOffice profile, kept between runs
    // because a new profile costs seconds; a run that finds it in use by
    // another run takes a temporary one.
    explicit LibreOfficeRenderer(QString profileFolder = DefaultProfileFolder());

    bool Convert(const QString& input, const QString& output, RenderFormat format, QString* error) override;

    void SetProgram(const QString& program) { program_ = program; }
    void SetTimeLimit(int milliseconds) { timeLimit_ = milliseconds; }
    int TimeLimit() const { return timeLimit_; }

    // $TAVIX_SOFFICE, else "soffice".
    static QString DefaultProgram();
    // <cache>/tavix/libreoffice
    static QString DefaultProfileFolder();

private:
    QString program_;
    QString profile_;
    int timeLimit_ = 120000;
};

// The cache folder of Tavix: $XDG_CACHE_HOME/tavix (or ~/.cache/tavix).
QString TavixCacheFolder();

// The ".xlsx" form of a template: the file itself for ".xlsx", else (".xls",
// ".ods") its conversion, made once and kept in cacheFolder under the path
// and modification time of the template. Empty with a message on failure.
QString TemplateAsXlsx(const QString& templatePath, ReportRenderer& renderer, const QString& cacheFolder,
                       QString* error);

// The template file name patterns the template dialog lists.
QStringList TemplatePatterns();

}  // namespace tavix
