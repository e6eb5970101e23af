// The open document apart from its window: what a request reads, the names
// and flags it ends with, writing and the Modified flag.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "document/documentframe.h"
#include "document/opendocument.h"
#include "mdichild_fixture.h"

using namespace tavix;
using namespace tavix::testing;

namespace {

TEST(OpenDocumentTest, EachRequestReadsItsRecordsAndEndsWithItsNamesAndFlags) {
    Installation inst;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString estimate = dir.filePath("estimate.rsf");
    ASSERT_TRUE(WriteEstimate(*inst.defs, estimate));

    DocumentRequest opened;
    opened.RequestFile = estimate;
    DocumentRequest fresh;
    fresh.RequestFile = dir.filePath("新規.rsf");
    fresh.RequestNew = true;
    // A recovery copy saves exactly where the crashed window saved, under its own name.
    DocumentRequest recovered;
    recovered.RequestFile = dir.filePath("元の名前.RSF");
    recovered.RequestReadFrom = estimate;
    recovered.RequestRecoveryId = "r7";
    DocumentRequest missing;
    missing.RequestFile = dir.filePath("ない.rsf");

    const struct {
        const char* what;
        DocumentRequest request;
        bool ok;
        size_t tops;
        QString name, savePath;
        bool isNew, modified;
        std::string recoveryId;
    } cases[] = {
        {"opened", opened, true, 3, "estimate", estimate, false, false, ""},
        {"new", fresh, true, 3, "新規", fresh.RequestFile, true, true, ""},
        {"recovered", recovered, true, 3, "元の名前", recovered.RequestFile, false, true, "r7"},
        {"unreadable", missing, false, 0, "", "", false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenDocument d;
        d.Begin(c.request);
        const ReadResult read = d.Read(c.request, *inst.defs, &inst.prompt);
        EXPECT_EQ(read.ok, c.ok);
        if (!c.ok) {
            EXPECT_FALSE(read.error.empty());
            continue;
        }
        d.Finish(c.request);
        EXPECT_EQ(d.Records.TopSheets().size(), c.tops);
        EXPECT_EQ(d.DocName, c.name);
        EXPECT_EQ(d.SavePath, c.savePath);
        EXPECT_EQ(d.IsNew, c.isNew);
        EXPECT_EQ(d.Modified, c.modified);
        EXPECT_EQ(d.RecoveryId, c.recoveryId);
    }
}

TEST(OpenDocumentTest, AWriteClearsModifiedOnlyWhenTheFileIsWritten) {
    Installation inst;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DocumentRequest fresh;
    fresh.RequestFile = dir.filePath("新規.rsf");
    fresh.RequestNew = true;
    OpenDocument d;
    d.Begin(fresh);
    ASSERT_TRUE(d.Read(fresh, *inst.defs, &inst.prompt).ok);
    d.Finish(fresh);
    ASSERT_TRUE(d.Modified);

    // Into a folder that does not exist: refused, still modified.
    const WriteResult refused = d.Write(dir.filePath("ない/x.rsf"), *inst.defs, {});
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(d.Modified);
    const WriteResult written = d.Write(d.SavePath, *inst.defs, {});
    ASSERT_TRUE(written.ok) << written.error;
    EXPECT_FALSE(d.Modified);
    EXPECT_TRUE(QFile::exists(d.SavePath));

    // Only a result that modified the records marks the document again.
    d.Apply(EditResult());
    EXPECT_FALSE(d.Modified);
    EditResult changed;
    changed.Modified = true;
    d.Apply(changed);
    EXPECT_TRUE(d.Modified);

    // Its edit context reaches its own records.
    const EditContext edit = d.Edit(inst.defs->Defs, inst.undo, inst.prompt, nullptr, inst.recalc.get());
    EXPECT_EQ(&edit.Doc, &d.Records);
}

}  // namespace
