// What a document window reads from the application around it. The program
// builds one after start-up loading and hands it to every window it creates;
// tests build their own. Nothing here is owned by the window.
#pragma once

namespace tavix {

class TSettings;
class Recalc;
class FormulaEngine;
class ParameterPrompt;
class TDBConnection;
class UndoStack;
class RecoveryStore;
struct TDefinitionSet;

struct AppContext {
    TSettings* Settings = nullptr;             // ProgramFolder for the file dialogs
    const TDefinitionSet* Defs = nullptr;      // catalogue, tree classes, views, layout, DefaultHeader, templates
    FormulaEngine* Engine = nullptr;           // the process-wide formula engine
    Recalc* Recalculation = nullptr;           // recalculation on that engine
    ParameterPrompt* Prompt = nullptr;         // template parameters (new documents, row and sheet templates)
    UndoStack* Undo = nullptr;                 // the process-wide undo journal
    TDBConnection* Db = nullptr;               // the user database of the drop-down lists (null: none)
    RecoveryStore* Recovery = nullptr;         // recovery copies of modified documents (null: none written)
};

}  // namespace tavix
