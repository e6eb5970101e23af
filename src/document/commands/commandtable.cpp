/*
 * Builds one QAction for each command row and keeps rows, actions and handlers in the same order,
 * so one index leads to all three. A triggered action and a call by id end in the same Run, which
 * refreshes the state, checks the action, carries the command out and refreshes again. UpdateState
 * takes a snapshot of the frame and its active window through Describe, then applies the rows'
 * rules to it.
 */
#include "document/commands/commandtable.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>

#include "document/documentframe.h"
#include "document/documentwindow.h"

namespace tavix {

// Preview mode overrides every rule, and a row without a rule stays disabled.
bool CommandEnabled(const CommandRow& row, const CommandState& s) { return !s.Preview && row.Enabled && row.Enabled(s); }

// The id is the index, so the rows must stand in the order of CommandId.
const CommandRow& RowOf(CommandId id) { return CommandRows()[static_cast<size_t>(id)]; }

const CommandRow* FindCommand(std::string_view name) {
    for (const CommandRow& row : CommandRows())
        if (name == row.Name) return &row;
    return nullptr;
}

CommandTable::CommandTable(DocumentFrame& frame, QObject* parent) : QObject(parent), frame_(frame) {
    const std::vector<CommandRow>& rows = CommandRows();
    actions_.reserve(rows.size());
    handlers_.resize(rows.size());
    for (const CommandRow& row : rows) {
        auto* a = new QAction(QString::fromUtf8(row.Caption), this);
        a->setObjectName(QString::fromLatin1(row.Name));
        QList<QKeySequence> keys;
        // "Ctrl+Y;Ctrl+Shift+Z" gives the action two shortcuts; empty Keys give none.
        for (const QString& k : QString::fromLatin1(row.Keys).split(u';', Qt::SkipEmptyParts))
            keys << QKeySequence::fromString(k.trimmed(), QKeySequence::PortableText);
        a->setShortcuts(keys);
        if (row.Hint) a->setToolTip(QString::fromUtf8(row.Hint));
        a->setCheckable(row.Checked != nullptr);
        a->setVisible(row.Visible);
        a->setEnabled(false);
        // Menus stay as text; only the tool bar shows pictures.
        a->setIconVisibleInMenu(false);
        // Capturing the row by reference holds because CommandRows() returns a static vector that
        // does not change.
        connect(a, &QAction::triggered, this, [this, &row] { Run(row, 0); });
        actions_.push_back(a);
    }
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateState(); });
}

CommandTable::~CommandTable() = default;

QAction* CommandTable::Action(CommandId id) const { return actions_[static_cast<size_t>(id)]; }

QAction* CommandTable::Action(std::string_view name) const {
    const std::vector<CommandRow>& rows = CommandRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (name == rows[i].Name) return actions_[i];
    return nullptr;
}

void CommandTable::SetHandler(CommandId id, std::function<void(int)> handler) {
    handlers_[static_cast<size_t>(id)] = std::move(handler);
}

bool CommandTable::HasHandler(CommandId id) const { return static_cast<bool>(handlers_[static_cast<size_t>(id)]); }

void CommandTable::Run(CommandId id, int tag) { Run(RowOf(id), tag); }

void CommandTable::Run(const CommandRow& row, int tag) {
    // A command never runs while its rule says no (a shortcut of a stale state).
    UpdateState();
    QAction* a = Action(row.Id);
    // running_ turns away a command started while another is still at work, for example from a
    // dialog's event loop.
    if (!a || !a->isEnabled() || running_) return;
    running_ = true;
    if (row.CommitsEditor)
        if (DocumentWindow* w = frame_.ActiveDocumentWindow()) w->CloseCellEditor();
    // The index comes from the row's address, so row must be an element of CommandRows(), not a
    // copy. A bound handler wins over the row's own functions.
    const size_t index = static_cast<size_t>(&row - CommandRows().data());
    if (index < handlers_.size() && handlers_[index]) {
        handlers_[index](tag);
    } else if (row.RunInFrame) {
        row.RunInFrame(frame_, tag);
    } else if (row.RunInWindow) {
        if (DocumentWindow* w = frame_.ActiveDocumentWindow()) w->RunCommand(row, tag);
    }
    running_ = false;
    UpdateState();
}

CommandState CommandTable::Describe() const {
    CommandState s;
    s.ToolBarShown = frame_.ToolBarVisible();
    s.StatusBarShown = frame_.StatusBarVisible();
    s.ReferenceWindow = frame_.HasReferenceWindow();
    s.DataModule = frame_.HasDataModule();
    s.Preview = frame_.InPreviewMode();
    DocumentWindow* w = frame_.ActiveDocumentWindow();
    // A closing window is left out of the state, so rules that ask for a window refuse.
    if (w && !w->Closing()) {
        s.Window = true;
        w->DescribeState(s);
    }
    return s;
}

void CommandTable::UpdateState() {
    state_ = Describe();
    const std::vector<CommandRow>& rows = CommandRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const CommandRow& row = rows[i];
        QAction* a = actions_[i];
        // No menu, no tool bar in preview mode: their shortcuts must not act either.
        a->setEnabled(CommandEnabled(row, state_));
        // setChecked does not emit triggered, so no command runs here. It also puts back the flip
        // Qt makes when a checkable action is clicked, if the state did not follow.
        if (row.Checked) a->setChecked(row.Checked(state_));
    }
}

}  // namespace tavix
