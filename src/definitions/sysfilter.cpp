/*
 * Keeps a tree of groups in one SQL table, where a row names its parent and its position among its
 * siblings. Children and Group read it; Add and Insert take an id from NewId, let Renumber close
 * the gaps in the positions or open one, and write through InsertRow. Add, Insert and Delete run
 * several statements and start no transaction themselves, so a caller that wants all or nothing
 * calls BeginTrans first and ends with CommitTrans or Rollback. A failed statement gives false or
 * -1 and leaves its message in error_.
 */
#include "definitions/sysfilter.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <unordered_set>

#include "definitions/sqlnames.h"

namespace tavix {

namespace {

QString Text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Goes through double, so a column that holds the text "12.7" still reads as 12. What is no
// number, or lies beyond 2147483647 either way, becomes 0 instead of an overflowing cast.
int Int(const QVariant& v) {
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || d < -2147483647.0 || d > 2147483647.0) return 0;
    return static_cast<int>(d);
}

}  // namespace

TSysFilter::TSysFilter(QSqlDatabase db) : db_(std::move(db)) {}

QString TSysFilter::Q(const char* name) const { return QuoteIdentifier(db_, QString::fromUtf8(name)); }

bool TSysFilter::Fail(const QSqlQuery& q) {
    error_ = DatabaseMessage(q.lastError());
    return false;
}

bool TSysFilter::BeginTrans() {
    inTransaction_ = db_.transaction();
    if (!inTransaction_) error_ = DatabaseMessage(db_.lastError());
    return inTransaction_;
}

// Without a running transaction this returns false and leaves error_ as it was, so the message may
// belong to an earlier failure.
bool TSysFilter::CommitTrans() {
    if (!inTransaction_) return false;
    inTransaction_ = false;
    if (db_.commit()) return true;
    error_ = DatabaseMessage(db_.lastError());
    return false;
}

bool TSysFilter::Rollback() {
    if (!inTransaction_) return false;
    inTransaction_ = false;
    if (db_.rollback()) return true;
    error_ = DatabaseMessage(db_.lastError());
    return false;
}

// rows is emptied first and may hold a part of the groups after a failure. The id in the sort
// order keeps duplicate row numbers in a repeatable order: Insert and Renumber each read the list
// and must count alike.
bool TSysFilter::Children(int parent, std::vector<TGroupRow>& rows) {
    rows.clear();
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, %7 FROM %8 WHERE %2 = ? ORDER BY %2, %3, %1")
                       .arg(Q("id"), Q("parent"), Q("row"), Q("groupname"), Q("querystring"), Q("fieldname"),
                            Q("value"), Q("sysfilter"))))
        return Fail(q);
    q.addBindValue(parent);
    if (!q.exec()) return Fail(q);
    while (q.next())
        rows.push_back({Int(q.value(0)), Int(q.value(1)), Int(q.value(2)), Text(q.value(3)), Text(q.value(4)),
                        Text(q.value(5)), Text(q.value(6))});
    if (q.lastError().isValid()) return Fail(q);
    return true;
}

bool TSysFilter::Group(int id, TGroupRow& row) {
    // Cleared so that false with an empty error_ means there is no such group; Add and Insert rely
    // on that to tell it from a failed query.
    error_.clear();
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, %7 FROM %8 WHERE %1 = ? ORDER BY %2, %3")
                       .arg(Q("id"), Q("parent"), Q("row"), Q("groupname"), Q("querystring"), Q("fieldname"),
                            Q("value"), Q("sysfilter"))))
        return Fail(q);
    q.addBindValue(id);
    if (!q.exec()) return Fail(q);
    if (!q.next()) {
        if (q.lastError().isValid()) return Fail(q);
        return false;
    }
    row = {Int(q.value(0)), Int(q.value(1)), Int(q.value(2)), Text(q.value(3)), Text(q.value(4)), Text(q.value(5)),
           Text(q.value(6))};
    return true;
}

int TSysFilter::NewId() {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT MAX(%1) AS SEQ FROM %2").arg(Q("id"), Q("sysfilter"))) || !q.next()) {
        Fail(q);
        return -1;
    }
    // MAX over an empty table still gives one row, holding NULL.
    if (q.value(0).isNull()) return 1;
    const int largest = Int(q.value(0));
    if (largest >= 2147483646) {
        error_ = QStringLiteral("グループの番号 (id) がこれ以上増やせません。");
        return -1;
    }
    // Ids start at 1 even where the table holds only negative ones: a largest id of -5 gives 1,
    // not -4.
    return largest < 0 ? 1 : largest + 1;
}

// Rewrites the siblings' row numbers as 1, 2, 3 in their present order, which also removes gaps
// and duplicates. A gapAt of 0 or more leaves one number free at that 0-based position; -1 leaves
// none.
bool TSysFilter::Renumber(int parent, int gapAt) {
    std::vector<TGroupRow> siblings;
    if (!Children(parent, siblings)) return false;
    QSqlQuery q(db_);
    if (!q.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %4 = ?")
                       .arg(Q("sysfilter"), Q("row"), Q("id"), Q("parent"))))
        return Fail(q);
    for (size_t k = 0; k < siblings.size(); ++k) {
        // With three siblings and gapAt 1 the rows become 1, 3 and 4, so row 2 is free for the new
        // group.
        const int row = static_cast<int>(k) + (gapAt >= 0 && static_cast<int>(k) >= gapAt ? 2 : 1);
        q.addBindValue(row);
        q.addBindValue(siblings[k].Id);
        q.addBindValue(parent);
        if (!q.exec()) return Fail(q);
    }
    return true;
}

bool TSysFilter::InsertRow(const TGroupRow& r) {
    QSqlQuery q(db_);
    if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8) VALUES (?, ?, ?, ?, ?, ?, ?)")
                       .arg(Q("sysfilter"), Q("id"), Q("parent"), Q("row"), Q("querystring"), Q("groupname"),
                            Q("value"), Q("fieldname"))))
        return Fail(q);
    // The order follows the column list above, not the struct: querystring comes before groupname
    // and value before fieldname.
    q.addBindValue(r.Id);
    q.addBindValue(r.Parent);
    q.addBindValue(r.Row);
    q.addBindValue(r.QueryString);
    q.addBindValue(r.GroupName);
    q.addBindValue(r.Value);
    q.addBindValue(r.FieldName);
    return q.exec() || Fail(q);
}

bool TSysFilter::Add(int parent, const TGroupFields& f, int& newId) {
    TGroupRow top;
    if (parent == TopGroupId && !Group(TopGroupId, top)) {
        // An empty table has no group to hang the first one under: the
        // window's top group comes first, so that no group is its own parent.
        if (!error_.isEmpty()) return false;
        std::vector<TGroupRow> roots;
        if (!Children(0, roots)) return false;
        if (!InsertRow({TopGroupId, 0, static_cast<int>(roots.size()) + 1, QString::fromUtf8(TopGroupCaption), {}, {}, {}}))
            return false;
    }
    // Taken after the top group is written: in an empty table that group has id 1 and the new one
    // gets 2.
    newId = NewId();
    if (newId < 0) return false;
    // With the siblings numbered from 1 without gaps, their count + 1 is the next free row.
    if (!Renumber(parent, -1)) return false;
    std::vector<TGroupRow> siblings;
    if (!Children(parent, siblings)) return false;
    return InsertRow({newId, parent, static_cast<int>(siblings.size()) + 1, f.GroupName, f.QueryString, f.FieldName,
                      f.Value});
}

bool TSysFilter::Insert(int before, const TGroupFields& f, int& newId, int& index) {
    TGroupRow at;
    if (!Group(before, at)) {
        if (error_.isEmpty()) error_ = QStringLiteral("グループ (id %1) がありません。").arg(before);
        return false;
    }
    newId = NewId();
    if (newId < 0) return false;
    std::vector<TGroupRow> siblings;
    if (!Children(at.Parent, siblings)) return false;
    // The 0-based position of before. If it is the second of three, index is 1, Renumber leaves
    // row 2 free, and the new group takes index + 1 = 2.
    index = 0;
    while (index < static_cast<int>(siblings.size()) && siblings[index].Id != before) ++index;
    if (!Renumber(at.Parent, index)) return false;
    return InsertRow({newId, at.Parent, index + 1, f.GroupName, f.QueryString, f.FieldName, f.Value});
}

// Parent and row stay as they are, so the group keeps its place. An id that matches no row still
// counts as success.
bool TSysFilter::Update(int id, const TGroupFields& f) {
    QSqlQuery q(db_);
    if (!q.prepare(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, %5 = ? WHERE %6 = ?")
                       .arg(Q("sysfilter"), Q("querystring"), Q("groupname"), Q("value"), Q("fieldname"), Q("id"))))
        return Fail(q);
    q.addBindValue(f.QueryString);
    q.addBindValue(f.GroupName);
    q.addBindValue(f.Value);
    q.addBindValue(f.FieldName);
    q.addBindValue(id);
    return q.exec() || Fail(q);
}

bool TSysFilter::Delete(int id) {
    // Every id below id, breadth first; a cycle in the table ends the walk.
    std::vector<int> ids{id};
    std::unordered_set<int> seen{id};
    // Goes by index because ids grows inside the loop, which would invalidate iterators. Nothing
    // is deleted until the whole subtree has been read.
    for (size_t k = 0; k < ids.size(); ++k) {
        std::vector<TGroupRow> children;
        if (!Children(ids[k], children)) return false;
        for (const TGroupRow& c : children)
            if (seen.insert(c.Id).second) ids.push_back(c.Id);
    }
    QSqlQuery q(db_);
    if (!q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(Q("sysfilter"), Q("id")))) return Fail(q);
    // Backwards, so that a group goes after those found below it: ids 5, 7, 9 are deleted as 9, 7,
    // 5. The remaining siblings keep their row numbers until the next Add or Insert renumbers
    // them.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        q.addBindValue(*it);
        if (!q.exec()) return Fail(q);
    }
    return true;
}

}  // namespace tavix
