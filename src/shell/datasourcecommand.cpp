/*
 * Takes the change of user database from the user's answer to the finished switch.
 * RunDataSourceCommand first settles whether to connect, then wraps the frame's hooks and the
 * standard dialogs as the callbacks SwitchDataSource works with. A refusal returns before
 * BeforeSwitch, with Accepted still false.
 */
#include "shell/datasourcecommand.h"

#include <QApplication>
#include <QCursor>

#include "definitions/settings.h"
#include "document/messagebox.h"
#include "shell/datasourcedialog.h"
#include "shell/foption.h"
#include "shell/logindialog.h"

namespace tavix {

DataSourceCommandResult RunDataSourceCommand(QWidget* parent, TSettings& settings, const Definitions& defs,
                                             TDBConnection& db, const DataSourceCommandHooks& hooks) {
    DataSourceCommandResult result;
    bool connect = settings.UseDataSource;
    if (hooks.AskConnect) {
        if (!hooks.AskConnect(parent, connect)) return result;
    } else {
        TfrmOption dialog(settings, defs, TfrmOption::Mode::DataSource, parent);
        if (ExecDialog(dialog) != QDialog::Accepted) return result;
        connect = dialog.ConnectChecked();
    }
    result.Accepted = true;
    if (hooks.BeforeSwitch) hooks.BeforeSwitch();

    TDataSourceHooks h;
    // These lambdas hold locals and parameters by reference, so h must not outlive this call.
    h.ChooseSource = [&](QString& text) {
        return hooks.ChooseSource ? hooks.ChooseSource(parent, text) : TDataSourceDialog::Choose(parent, text);
    };
    h.Login = hooks.Login ? hooks.Login : LoginPrompt([parent](const QString& text, const QString& why, TLogin& login) {
        return AskLogin(parent, text, why, login);
    });
    h.ShowProgress = [&](bool shown) {
        // Qt stacks override cursors, so each true needs one matching false or the hourglass
        // stays.
        if (shown) QApplication::setOverrideCursor(Qt::WaitCursor);
        else QApplication::restoreOverrideCursor();
        if (hooks.ShowProgress) hooks.ShowProgress(shown);
    };
    h.Progress = hooks.Progress;
    h.Messages = [parent](MsgIcon icon, const QString& text) {
        ShowMessage(parent, text, icon == MsgIcon::Warning ? MsgIcon::Warning : MsgIcon::Information);
    };
    result.Switch = SwitchDataSource(db, settings, connect, h);
    // Accepted stays true here: it records the OK, while UserDbOpen tells whether a database is
    // open.
    if (!result.Switch.UserDbOpen) ShowMessage(parent, result.Switch.UserDbError, MsgIcon::Error);
    return result;
}

}  // namespace tavix
