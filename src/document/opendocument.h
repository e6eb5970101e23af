// One open document apart from any window: its records and header, where it
// is saved and under which name and kind, whether it is new or modified, and
// the id of its recovery copy. The document window holds one and shows it;
// nothing here knows a widget.
#pragma once

#include <string>

#include <QString>

#include "engine/docfile.h"
#include "engine/editcontext.h"
#include "engine/record.h"
#include "engine/safefile.h"

namespace tavix {

class Recalc;
class SheetNodes;
class UndoStack;
struct DocumentRequest;
struct TDefinitionSet;

class OpenDocument {
public:
    // What the frame asked for, before anything is read: kind, new or not,
    // and the path the records come from.
    void Begin(const DocumentRequest& request);
    // The records: read from the file, its template or its recovery copy,
    // or made new from the tree classes, then linked. Not ok: the reader's
    // error, or (error empty) a template parameter was abandoned.
    ReadResult Read(const DocumentRequest& request, const TDefinitionSet& set, ParameterPrompt* prompt);
    // Once read: the name, where it saves (a recovered document where it was
    // saved before the crash, exactly), Modified (a new or recovered
    // document holds changes no file has) and the recovery copy it continues.
    void Finish(const DocumentRequest& request);

    // Writes the records to path; Modified goes off when they were written.
    WriteResult Write(const QString& path, const TDefinitionSet& set, const SafeWriteOptions& options);
    // What the editing operations work on.
    EditContext Edit(const Definitions& defs, UndoStack& undo, ParameterPrompt& prompt, SheetNodes* tree,
                     Recalc* calc);
    // A result of an operation on the records.
    void Apply(const EditResult& result) {
        if (result.Modified) Modified = true;
    }

    Document Records;  // DataList and MaxSeq
    TRecordData Header;
    QString SavePath;
    QString DocName;
    int DocKind = 0;
    bool IsNew = false;
    bool Modified = false;
    std::string RecoveryId;  // the copy in the recovery store; empty: none yet
};

}  // namespace tavix
