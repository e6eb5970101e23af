// A renderer that draws one PDF page per sheet of the filled workbook,
// naming the sheet, in place of LibreOffice: the report path runs to the end
// in milliseconds.
#pragma once

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <string>
#include <vector>

#include "output/renderer.h"
#include "output/xlsx.h"

namespace tavix::testing {

class SheetPageRenderer : public ReportRenderer {
public:
    int Calls = 0;
    int WarmUps = 0;
    void WarmUp() override { ++WarmUps; }
    QString Fail;  // when set, every conversion fails with it
    std::vector<std::string> LastSheets;
    bool Convert(const QString& in, const QString& out, RenderFormat, QString* error) override {
        ++Calls;
        if (!Fail.isEmpty()) {
            *error = Fail;
            return false;
        }
        XlsxWorkbook book;
        std::string why;
        if (!book.Load(QFile::encodeName(in).toStdString(), &why)) {
            *error = QString::fromStdString(why);
            return false;
        }
        LastSheets = book.SheetNames();
        QPdfWriter w(out);
        QPainter p(&w);
        for (size_t i = 0; i < LastSheets.size(); ++i) {
            if (i) w.newPage();
            p.drawText(100, 100, QString::fromStdString(LastSheets[i]));
        }
        return p.end();
    }
};

}  // namespace tavix::testing
