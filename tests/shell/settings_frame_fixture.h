// The real frame on a copy of the sample installation, as the program wires
// it after loading (document windows, the table reference window, the data
// module), for the settings dialogs run from its menus; and what the tests
// watch: modal dialogs by their title, Qt SQL's warnings about connections
// still in use, the reference window's groups and records.
#pragma once

#include <QAbstractItemModel>
#include <QDialog>
#include <QMenu>
#include <QSqlQuery>
#include <QTableView>
#include <QTreeWidget>
#include <QVariant>

#include <cstdio>
#include <memory>

#include "../document/mdichild_fixture.h"
#include "document/appcontext.h"
#include "document/documentwindow.h"
#include "document/mdichild.h"
#include "engine/formula.h"
#include "engine/recalc.h"
#include "engine/undo.h"
#include "definitions/profile.h"
#include "reference/master.h"
#include "sample_installation.h"
#include "shell/mdiform.h"

namespace tavix::testing {

// Qt's warnings of the run, kept while a test watches them.
inline QStringList& CaughtWarnings() {
    static QStringList warnings;
    return warnings;
}

inline void CatchWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg || type == QtCriticalMsg) CaughtWarnings() << text;
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// Calls act with the modal dialog of that title once exec() shows it (any
// class: the login prompt is a plain QDialog); otherwise as WhenShown.
inline void WhenTitled(const QString& title, std::function<void(QDialog*)> act) {
    WhenShownMatching<QDialog>([title](QDialog* w) { return w->windowTitle() == title; }, std::move(act));
}

class SettingsFrame : public SampleInstallation {
protected:
    void SetUp() override {
        SampleInstallation::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        SubstituteFonts();
        engine_ = std::make_unique<FormulaEngine>(dm_.Defs().Defs);
        recalc_ = std::make_unique<Recalc>(*engine_);
        ctx_ = AppContext{&settings_, &dm_.Defs(), engine_.get(), recalc_.get(), &prompt_, &undo_, &dm_.Db()};
        frame_ = std::make_unique<TMDIForm>(settings_);
        frame_->SetWindowFactory([this](TMDIForm& f) -> DocumentWindow* { return TMDIChild::Create(f, ctx_); });
        master_ = new TMaster(dm_.Db(), frame_.get());
        frame_->SetReferenceWindow(master_);
        frame_->SetDataModule(&dm_);
        frame_->resize(1100, 750);
        frame_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
        ActivateFrame();
        CaughtWarnings().clear();
        previous_ = qInstallMessageHandler(CatchWarning);
        catching_ = true;
    }
    void TearDown() override {
        if (catching_) qInstallMessageHandler(previous_);
        frame_.reset();
        SampleInstallation::TearDown();
    }

    void ActivateFrame() {
        QApplication::processEvents();
        Activate(frame_.get());
    }
    // The frame's menu opened with Alt and its mnemonic, then the item's
    // mnemonic typed into it, as the user chooses a command.
    void FromMenu(Qt::Key menu, Qt::Key item) {
        ActivateFrame();
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : frame_.get();
        QTest::keyClick(to, menu, Qt::AltModifier);
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(popup) << "the menu did not open";
        QTest::keyClick(popup, item);
        QApplication::processEvents();
    }
    TMDIChild* OpenSampleEstimate() {
        frame_->OpenPath(Path(QStringLiteral("事務所改修見積.rsf")));
        QApplication::processEvents();
        return qobject_cast<TMDIChild*>(frame_->ActiveDocument());
    }
    QString Setting(const char* section, const char* key) const {
        return ReadProfileString(Path("TAVIX.INI"), section, key, "<absent>");
    }
    // Warnings that a connection was removed while something still held it.
    static QStringList ConnectionsInUse() {
        QStringList out;
        for (const QString& w : CaughtWarnings())
            if (w.contains(QLatin1String("still in use"))) out << w;
        return out;
    }

    // The reference window's top groups, and the records of the group at
    // path (its first column of each row) once clicked.
    QStringList TopGroups() const {
        QStringList out;
        for (int i = 0; i < master_->trvFilter->topLevelItemCount(); ++i) out << master_->trvFilter->topLevelItem(i)->text(0);
        return out;
    }
    QTreeWidgetItem* Group(const QString& path) const {
        QTreeWidgetItem* n = nullptr;
        for (const QString& part : path.split(u'/')) {
            QTreeWidgetItem* next = nullptr;
            const int count = n ? n->childCount() : master_->trvFilter->topLevelItemCount();
            for (int i = 0; i < count && !next; ++i) {
                QTreeWidgetItem* c = n ? n->child(i) : master_->trvFilter->topLevelItem(i);
                if (c->text(0) == part) next = c;
            }
            if (!next) return nullptr;
            if (n) n->setExpanded(true);
            n = next;
        }
        return n;
    }
    QStringList RecordsOf(const QString& path, int column = 0) {
        master_->ShowWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(master_));
        QTreeWidgetItem* n = Group(path);
        if (!n) return {QStringLiteral("<no group ") + path + u'>'};
        master_->trvFilter->scrollToItem(n);
        QTest::mouseClick(master_->trvFilter->viewport(), Qt::LeftButton, {}, master_->trvFilter->visualItemRect(n).center());
        EXPECT_EQ(master_->trvFilter->currentItem(), n);
        return Shown(column);
    }
    // What the reference window's grid shows now in that column.
    QStringList Shown(int column = 0) const {
        QStringList out;
        const QAbstractItemModel* m = master_->grdMaster->model();
        for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, column).data().toString();
        return out;
    }

    std::unique_ptr<FormulaEngine> engine_;
    std::unique_ptr<Recalc> recalc_;
    TablePrompt prompt_;
    UndoStack undo_;
    AppContext ctx_;
    std::unique_ptr<TMDIForm> frame_;
    TMaster* master_ = nullptr;
    QtMessageHandler previous_ = nullptr;
    bool catching_ = false;
};

}  // namespace tavix::testing
