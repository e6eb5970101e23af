// The start-up dialog that offers the recovery copies a crashed session left
// ("文書の復元"): one line per copy (document, where it was, time of the
// copy). Restore marks the chosen copy to be opened (modified, under its
// original name) once the dialog closes; discard deletes it from the store
// after a question. Copies neither restored nor discarded stay for the next
// start.
#pragma once

#include <QDialog>

#include <vector>

#include "engine/recovery.h"

class QPushButton;
class QTreeWidget;

namespace tavix {

class TRecoveryDialog : public QDialog {
    Q_OBJECT
public:
    TRecoveryDialog(RecoveryStore& store, std::vector<RecoveryEntry> entries, QWidget* parent = nullptr);

    // The copies chosen for restoring, in the order they were chosen.
    const std::vector<RecoveryEntry>& Restored() const { return restored_; }
    // The copies still offered.
    const std::vector<RecoveryEntry>& Offered() const { return entries_; }

    QTreeWidget* lstCopies() const { return lstCopies_; }
    QPushButton* btnRestore() const { return btnRestore_; }
    QPushButton* btnDiscard() const { return btnDiscard_; }
    QPushButton* btnClose() const { return btnClose_; }

private:
    void btnRestoreClick();
    void btnDiscardClick();
    void lstCopiesChange();
    void Fill();
    int CurrentIndex() const;
    void Taken(int index);

    RecoveryStore& store_;
    std::vector<RecoveryEntry> entries_;
    std::vector<RecoveryEntry> restored_;
    QTreeWidget* lstCopies_;
    QPushButton* btnRestore_;
    QPushButton* btnDiscard_;
    QPushButton* btnClose_;
};

// What the start-up does with it: nothing when the store holds no copy of a
// crashed session; otherwise the dialog, and the copies chosen for restoring.
std::vector<RecoveryEntry> OfferRecoveryCopies(RecoveryStore& store, QWidget* parent);

}  // namespace tavix
