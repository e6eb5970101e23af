// The reference groups: table sysfilter of the user database, a tree by
// parent and row. The groups the dialog edits hang under group 1; the
// table reference window starts at parent 0, showing group 1 as its top.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <vector>

namespace tavix {

// The group every edited group hangs under.
inline constexpr int TopGroupId = 1;
// Its caption when the dialog has to create it in an empty table.
inline constexpr char TopGroupCaption[] = "テーブル参照";

struct TGroupRow {
    int Id = 0;
    int Parent = 0;
    int Row = 0;
    QString GroupName;
    QString QueryString;
    QString FieldName;
    QString Value;
};

// What the dialog's edits give a group.
struct TGroupFields {
    QString GroupName;
    QString QueryString;
    QString FieldName;
    QString Value;
};

// Reads and edits sysfilter. Every statement binds its values; names are
// quoted. Failures leave LastError() with the database's message.
class TSysFilter {
public:
    explicit TSysFilter(QSqlDatabase db);

    // The one transaction of the dialog.
    bool BeginTrans();
    bool CommitTrans();
    bool Rollback();
    bool InTransaction() const { return inTransaction_; }

    // The groups under parent, in row order (ids break ties).
    bool Children(int parent, std::vector<TGroupRow>& rows);
    // The group of id; false when there is none or the query failed
    // (LastError() tells which).
    bool Group(int id, TGroupRow& row);
    // The largest id + 1; 1 in an empty table; -1 on failure.
    int NewId();

    // A new group as the last child of parent; its id in newId. Adding
    // under group 1 when the table has no group 1 creates that top group
    // first.
    bool Add(int parent, const TGroupFields& fields, int& newId);
    // A new group before the group `before`, among the same siblings; its
    // id, and its 0-based position among them.
    bool Insert(int before, const TGroupFields& fields, int& newId, int& index);
    bool Update(int id, const TGroupFields& fields);
    // The group and every group below it, at any depth (a group that is
    // its own ancestor ends the walk).
    bool Delete(int id);

    const QString& LastError() const { return error_; }

private:
    bool Fail(const class QSqlQuery& q);
    bool Renumber(int parent, int gapAt);
    bool InsertRow(const TGroupRow& row);
    QString Q(const char* name) const;

    QSqlDatabase db_;
    bool inTransaction_ = false;
    QString error_;
};

}  // namespace tavix
