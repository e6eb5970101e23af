// The frame's settings dialogs: options and print masks, column sets, the
// data source and the user information. Column sets and the data source
// change what documents are built from and read, so every document window
// closes first (a save question answered キャンセル stops the command).
#include "shell/mdiform.h"

#include <QApplication>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>

#include "definitions/loader.h"
#include "document/commands/commandtable.h"
#include "document/messagebox.h"
#include "document/statuspanels.h"
#include "reference/master.h"
#include "reference/popupgrid.h"
#include "shell/datasourcecommand.h"
#include "shell/fcol.h"
#include "shell/finfo.h"
#include "shell/foption.h"

namespace tavix {

void TMDIForm::SetDataModule(TDM* dm) {
    dm_ = dm;
    commands_->UpdateState();
}

void TMDIForm::ShowOptions() {
    if (!dm_) return;
    TfrmOption dialog(settings_, dm_->Defs().Defs, TfrmOption::Mode::Options, this);
    if (ExecDialog(dialog) != QDialog::Accepted) return;
    // The settings are written and read where they are used; the masks
    // printing reads are the ones of the file just written.
    dm_->SetMasks(dialog.MaskHeader(), dialog.Masks());
}

void TMDIForm::EditColumnSets() {
    if (!dm_) return;
    if (!CloseAllDocuments()) return;
    {
        TCol dialog(dm_->Db().SystemDb(), dm_->Defs().Defs.ClassDef, this);
        ExecDialog(dialog);
    }
    // Also after キャンセル: a set deleted in the list stays deleted.
    if (!dm_->SetView()) ShowMessage(this, dm_->Report().ErrorText(), MsgIcon::Error);
}

void TMDIForm::SetDataSource() {
    if (!dm_) return;
    if (!CloseAllDocuments()) return;
    DataSourceCommandHooks hooks;
    hooks.BeforeSwitch = [this] {
        // Nothing may read the user database while it is closed and reopened.
        TPopupGrid::CloseCurrent();
        if (master_) master_->CloseQuery();
    };
    hooks.ShowProgress = [this](bool shown) { ShowProgressPanel(shown); };
    hooks.Progress = [this](int done, int total) {
        progress_->setMaximum(std::max(total, 1));
        progress_->setValue(std::min(done, progress_->maximum()));
    };
    const DataSourceCommandResult r = RunDataSourceCommand(this, settings_, dm_->Defs().Defs, dm_->Db(), hooks);
    if (r.Accepted && master_) master_->FormInit();
    commands_->UpdateState();
}

void TMDIForm::EditUserInfo() {
    if (!dm_) return;
    TfrmInfo dialog(dm_->Db().SystemDb(), this);
    ExecDialog(dialog);
}

void TMDIForm::ShowProgressPanel(bool shown) {
    if (shown) {
        // The bar takes the panels' place, also when the user had hidden the status bar.
        statusBarWasHidden_ = statusBar()->isHidden();
        panels_->hide();
        // Empty until the count is known; reset() tells nobody a value.
        progress_->reset();
        progress_->show();
        statusBar()->show();
        // Laid out and painted before the linking holds the event loop.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    progress_->setValue(progress_->maximum());
    progress_->hide();
    panels_->show();
    statusBar()->setVisible(!statusBarWasHidden_);
}

}  // namespace tavix
