#include "document/opendocument.h"

#include <QFile>

#include "definitions/loader.h"
#include "document/docnames.h"
#include "document/documentframe.h"

namespace tavix {

namespace {

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

void OpenDocument::Begin(const DocumentRequest& request) {
    Records.MaxSeq = 1;
    DocKind = request.RequestKind;
    SavePath = request.RequestTemplate.isEmpty() ? request.RequestFile : request.RequestTemplate;
    IsNew = request.RequestNew;
}

ReadResult OpenDocument::Read(const DocumentRequest& request, const TDefinitionSet& set, ParameterPrompt* prompt) {
    ReadResult read;
    const bool recovered = !request.RequestReadFrom.isEmpty();
    if (recovered || !request.RequestNew || !request.RequestTemplate.isEmpty()) {
        Records.MaxSeq = 0;
        read = ReadDocument(LocalPath(recovered ? request.RequestReadFrom : SavePath), Records, Header,
                            set.Defs.ClassDef);
        if (!read.ok) return read;
    } else {
        std::string error;
        EmptyPrompt none;
        // An abandoned parameter abandons the new document, without a message.
        if (!BuildNewDocument(set, Records, Header, prompt ? *prompt : none, &error)) return read;
        read.ok = true;
    }
    LinkRecords(Records);
    return read;
}

void OpenDocument::Finish(const DocumentRequest& request) {
    const bool recovered = !request.RequestReadFrom.isEmpty();
    DocName = DocNameOf(request.RequestFile);
    SavePath = recovered ? request.RequestFile : SavePathOf(request.RequestFile, DocKind);
    Modified = IsNew || recovered;
    if (recovered) RecoveryId = request.RequestRecoveryId.toStdString();
}

WriteResult OpenDocument::Write(const QString& path, const TDefinitionSet& set, const SafeWriteOptions& options) {
    WriteResult w = WriteDocument(Records, set.DefaultHeader, set.Defs.ClassDef, LocalPath(path), options);
    if (w.ok) Modified = false;
    return w;
}

EditContext OpenDocument::Edit(const Definitions& defs, UndoStack& undo, ParameterPrompt& prompt, SheetNodes* tree,
                               Recalc* calc) {
    return EditContext{Records, defs, undo, prompt, tree, calc};
}

}  // namespace tavix
