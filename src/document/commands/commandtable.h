// The one QAction of every command. Menus, popup menus and tool buttons add
// these actions; one pass over the rules sets every action's state whenever
// the context changes (activation, focus, selection, the cell editor).
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include <QObject>

#include "document/commands/command.h"

class QAction;

namespace tavix {

class DocumentFrame;

class CommandTable : public QObject {
    Q_OBJECT
public:
    // Every action starts disabled; the frame runs the first UpdateState once it is built.
    explicit CommandTable(DocumentFrame& frame, QObject* parent = nullptr);
    ~CommandTable() override;

    // The action of a command.
    QAction* Action(CommandId id) const;
    // The action of the command of that name; null for a name that is no command.
    QAction* Action(std::string_view name) const;
    // Runs a command as its action would, when its rule lets it (the kind
    // and "共有" items pass a tag).
    void Run(CommandId id, int tag = 0);
    void Run(const CommandRow& row, int tag = 0);

    // What a command does when its action lives in a folder above the document
    // window (output, reference, the frame's dialogs): the frame binds it here.
    void SetHandler(CommandId id, std::function<void(int tag)> handler);
    bool HasHandler(CommandId id) const;

    // Sets every action's enabled and check state from the current context.
    void UpdateState();
    const CommandState& State() const { return state_; }

private:
    CommandState Describe() const;

    DocumentFrame& frame_;
    std::vector<QAction*> actions_;  // one per row of CommandRows(), same order
    std::vector<std::function<void(int)>> handlers_;  // the same order; empty for none
    CommandState state_;
    bool running_ = false;
};

}  // namespace tavix
