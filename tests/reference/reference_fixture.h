// The sample installation copied into a temporary folder and loaded as at
// start-up, and a stand-in for the document window the reference window
// inserts into.
#pragma once

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "definitions/loader.h"
#include "definitions/settings.h"
#include "engine/docfile.h"
#include "engine/formula.h"
#include "engine/recalc.h"
#include "engine/undo.h"
#include "reference/referencetarget.h"

#include "../qt_printers.h"

// Gives a test its own installation to change and a document to insert into. SampleInstallation
// copies the sample files into a temporary folder and loads settings and databases from there;
// TestTarget takes the loaded definitions and builds a new estimate from them. Load has to succeed
// before the definitions or the connection are used, and the installation must outlive the target,
// which keeps a reference to its definitions. The list printer stays in the global namespace,
// where GoogleTest finds it by the type of its argument.
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(", ").toStdString() << ']'; }

namespace tavix::testing {

// (Not a test fixture: the shell tests have a fixture SampleInstallation, and
// one program cannot hold two classes of one name.)
class SampleCopy {
public:
    // Copies the built sample and loads it; false with the reason in error.
    bool Load(QString* error) {
        if (!dir_.isValid()) return Fail(error, "no temporary folder");
        const QString from = QStringLiteral(TAVIX_SAMPLE_DIR);
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString to = QDir(dir_.path()).filePath(QDir(from).relativeFilePath(file));
            // QFile::copy creates no folders, so those of nested files are made first.
            QDir().mkpath(QFileInfo(to).path());
            if (!QFile::copy(file, to)) return Fail(error, "cannot copy " + file);
        }
        // The settings must be read before the data module starts, since it is initialised from
        // them.
        settings_.ReadAtStartup(dir_.path());
        if (!dm_.DataModule1Init(settings_)) return Fail(error, dm_.Report().ErrorText());
        QSqlQuery fast(UserDb());
        fast.exec("PRAGMA synchronous = OFF");  // a copy for one test: no durability needed
        return true;
    }
    TDM& Dm() { return dm_; }
    TSettings& Settings() { return settings_; }
    QString Folder() const { return dir_.path(); }
    const TDefinitionSet& Defs() const { return dm_.Defs(); }
    QSqlDatabase UserDb() { return dm_.Db().UserDb(); }
    QString UserDbPath() const { return QDir(dir_.path()).filePath("USER.db"); }
    // Reads the file on disk; a file that cannot be opened gives the same empty result as an empty
    // one.
    QByteArray UserDbBytes() const {
        QFile f(UserDbPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void Exec(const QString& sql) {
        // A failing statement ends only Exec and marks the test failed; the caller runs on.
        QSqlQuery q(UserDb());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }

private:
    static bool Fail(QString* error, const QString& why) {
        if (error) *error = why;
        return false;
    }
    // Declared first, hence destroyed last: the folder is removed only after the data module is
    // gone.
    QTemporaryDir dir_;
    TSettings settings_;
    TDM dm_;
};

// A new estimate of the installation; rows go into its first sheet.
class TestTarget : public ReferenceTarget {
public:
    explicit TestTarget(const TDefinitionSet& defs) : defs_(defs), engine_(defs.Defs), calc_(engine_) {
        std::string error;
        EXPECT_TRUE(BuildNewDocument(defs, Doc, header_, prompt_, &error)) << error;
        Sheet = Doc.TopSheets().empty() ? nullptr : Doc.TopSheets().front();
        calc_.RecalcAfterEdit(Doc, Sheet);
    }
    EditResult InsertReferenceRows(const std::vector<MasterRecord>& records) override {
        ++Calls;
        EditContext ctx{Doc, defs_.Defs, Undo, prompt_, nullptr, &calc_};
        Last = InsertMasterRecords(ctx, Sheet, records, 0);
        // As a window keeps the flag from the results it applies.
        Modified = Modified || Last.Modified;
        return Last;
    }
    std::string Bytes() const { return DocumentBytes(Doc, header_, defs_.Defs.ClassDef); }
    void UndoLast() { Undo.UndoLast(defs_.Defs, &calc_); }
    const std::string& Cell(const TData* row, const char* column) const {
        return row->Values(defs_.Defs.ColumnIndex(column));
    }
    TData* LastRow() const {
        TData* r = Sheet ? Sheet->Rows : nullptr;
        while (r && r->Next) r = r->Next;
        return r;
    }

    Document Doc;
    TData* Sheet = nullptr;
    UndoStack Undo;
    bool Modified = false;
    int Calls = 0;
    EditResult Last;

private:
    const TDefinitionSet& defs_;
    TRecordData header_;
    EmptyPrompt prompt_;
    FormulaEngine engine_;
    Recalc calc_;
};

}  // namespace tavix::testing
