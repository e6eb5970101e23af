/*
 * Reads, checks and writes the column sets kept in the tables COL and COL2, and converts what a
 * dialog supplies: IME positions and width texts. ReadColumnSets builds the sets in memory from
 * both tables. SaveColumnSet runs CheckColumnSet first and then writes through InTransaction, as
 * DeleteColumnSet does, so a failing statement undoes the ones before it. Fields come back through
 * IntValue, which tolerates untyped SQLite values. Messages reach the caller through an optional
 * error string.
 */
#include "definitions/columnsets.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>
#include <limits>
#include <string>

#include "definitions/imemode.h"
#include "definitions/sqlnames.h"

namespace tavix {

namespace {

// The index is the position that COL2 IMEMODE stores, so reordering the entries would change the
// caption shown for columns already stored.
const char* const Captions[ImeModePositions] = {
    "", "ｵﾝ", "ｵﾌ", "直接入力", "全角ひらかな", "全角カタカナ", "半角カタカナ", "全角英数", "半角英数",
};

bool Fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

// Integer fields as stored: numbers, or numbers written as text.
int IntValue(const QVariant& v) {
    // NULL, text that is no number, and values outside int all give 0; fractions are cut toward
    // zero, so "12.9" gives 12 and "-3.7" gives -3. SaveColumnSet relies on the NULL case, because
    // MAX over an empty COL is NULL.
    if (v.isNull()) return 0;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) return 0;
    const double t = std::trunc(d);
    if (t < std::numeric_limits<int>::min() || t > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(t);
}

// Runs the statements of one change inside a transaction; rolls back when
// body fails or the commit does.
template <typename Body>
bool InTransaction(const QSqlDatabase& handle, QString* error, Body body) {
    // transaction(), commit() and rollback() are not const. The copy shares the connection of
    // handle, so body works inside the same transaction.
    QSqlDatabase db = handle;
    if (!db.isOpen()) return Fail(error, QStringLiteral("システム・データベースが開いていません。"));
    if (!db.transaction()) return Fail(error, DatabaseMessage(db.lastError()));
    QString problem;
    if (!body(db, problem)) {
        db.rollback();
        return Fail(error, problem.isEmpty() ? QStringLiteral("データベース・エラー") : problem);
    }
    if (!db.commit()) {
        // The text is taken before the rollback, which may replace the last error of the
        // connection.
        const QString text = DatabaseMessage(db.lastError());
        db.rollback();
        return Fail(error, text);
    }
    return true;
}

// Runs a prepared statement and puts the database's message in problem when it fails, which
// InTransaction then hands to the caller after rolling back.
bool Exec(QSqlQuery& q, QString& problem) {
    if (q.exec()) return true;
    problem = DatabaseMessage(q.lastError());
    return false;
}

}  // namespace

QString ImeModeCaption(int position) {
    // Positions outside 0 to 8 show the empty caption instead of reading past the table.
    if (position < 0 || position >= ImeModePositions) position = 0;
    return QString::fromUtf8(Captions[position]);
}

QStringList ImeModeCaptions() {
    QStringList list;
    for (int i = 0; i < ImeModePositions; ++i) list << ImeModeCaption(i);
    return list;
}

int ImeModePosition(const QString& code) {
    // Exactly one digit counts: "3" gives 3, while "03", " 3", "9" and the empty text give 0.
    if (code.size() == 1 && code[0] >= u'1' && code[0] <= u'8') return code[0].unicode() - u'0';
    return 0;
}

uint8_t ImeModeOfPosition(int position) {
    if (position < 1 || position >= ImeModePositions) return ImeUnchanged;
    return ImeModeFromCode(std::to_string(position));
}

QString DeleteColumnSetQuestion(const QString& name) {
    return QStringLiteral("表示列情報  '") + name + QStringLiteral("'") + QStringLiteral(" を削除します。") +
           QStringLiteral("\n") + QStringLiteral("よろしいですか？");
}

QString TooManySetsMessage() {
    return QStringLiteral("表示列グループは %1 個までです。これ以上追加できません。").arg(MaxViews);
}

QString TooManyItemsMessage() {
    return QStringLiteral("1 つの表示列グループに設定できる列は %1 列までです。これ以上追加できません。")
        .arg(MaxViewItems);
}

bool ParseColumnWidth(const QString& text, int& width) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    qsizetype i = 0;
    if (t[0] == u'+') i = 1;
    if (i >= t.size()) return false;
    // The limit is tested after every digit, so value stays far below the end of long long however
    // long the text is. "2147483647" passes and "2147483648" is refused. width is written only on
    // success.
    long long value = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9') return false;
        value = value * 10 + (t[i].unicode() - u'0');
        if (value > std::numeric_limits<int>::max()) return false;
    }
    width = static_cast<int>(value);
    return true;
}

bool ReadColumnSets(const QSqlDatabase& db, QList<TColumnSet>& sets, QString* error) {
    sets.clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT SEQ, SERIAL, NAME FROM COL ORDER BY SERIAL, SEQ")))
        return Fail(error, QStringLiteral("COL: ") + DatabaseMessage(q.lastError()));
    while (q.next()) {
        TColumnSet s;
        s.Seq = IntValue(q.value(0));
        s.Serial = IntValue(q.value(1));
        s.Name = q.value(2).toString();
        sets.append(s);
    }
    if (!q.exec(QStringLiteral("SELECT PARENTSEQ, CLASS, TITLE, WIDTH, IMEMODE FROM COL2 ORDER BY PARENTSEQ, SERIAL")))
        return Fail(error, QStringLiteral("COL2: ") + DatabaseMessage(q.lastError()));
    while (q.next()) {
        // Each column goes to the first set whose Seq equals its PARENTSEQ, and a column whose
        // parent is not in COL is skipped. Appending in query order keeps the SERIAL order within
        // a set.
        const int parent = IntValue(q.value(0));
        for (TColumnSet& s : sets) {
            if (s.Seq != parent) continue;
            TColumnSetItem item;
            item.Class = q.value(1).toString();
            item.Title = q.value(2).toString();
            item.Width = IntValue(q.value(3));
            item.ImePosition = ImeModePosition(q.value(4).toString());
            s.Items.append(item);
            break;
        }
    }
    return true;
}

ColumnSetProblem CheckColumnSet(const TColumnSet& set, int* duplicate) {
    if (set.Name.trimmed().isEmpty()) return ColumnSetProblem::EmptyName;
    // Compares each title with all earlier ones, so the index reported is that of the later title:
    // "A", "B", " A" gives 2. Two blank titles are equal after trimming and count as duplicates
    // too.
    for (qsizetype i = 1; i < set.Items.size(); ++i) {
        const QString t = set.Items[i].Title.trimmed();
        for (qsizetype j = 0; j < i; ++j) {
            if (set.Items[j].Title.trimmed() != t) continue;
            if (duplicate) *duplicate = static_cast<int>(i);
            return ColumnSetProblem::DuplicateTitle;
        }
    }
    return ColumnSetProblem::None;
}

bool SaveColumnSet(const QSqlDatabase& db, TColumnSet& set, QString* error) {
    switch (CheckColumnSet(set)) {
        case ColumnSetProblem::EmptyName: return Fail(error, QString::fromUtf8(BadGroupNameMessage));
        case ColumnSetProblem::DuplicateTitle: return Fail(error, QString::fromUtf8(DuplicateTitleMessage));
        case ColumnSetProblem::None: break;
    }
    // All changes go to a copy, and set takes it over only after the commit. After a failure the
    // caller's set therefore keeps Seq 0 if it was new, and a second attempt inserts it again
    // instead of updating a record that was rolled back.
    TColumnSet stored = set;
    stored.Name = set.Name.trimmed();
    for (TColumnSetItem& item : stored.Items) item.Title = item.Title.trimmed();
    const bool ok = InTransaction(db, error, [&](QSqlDatabase& d, QString& problem) {
        QSqlQuery q(d);
        if (stored.Seq == 0) {
            if (!q.exec(QStringLiteral("SELECT MAX(COL.SEQ) AS MAXSEQ, MAX(COL.SERIAL) AS MAXSERIAL FROM COL"))) {
                problem = DatabaseMessage(q.lastError());
                return false;
            }
            int maxSeq = 0, maxSerial = 0;
            if (q.next()) {
                maxSeq = IntValue(q.value(0));
                maxSerial = IntValue(q.value(1));
            }
            // Releases the SELECT before the same query object is prepared for writing.
            q.finish();
            stored.Seq = maxSeq + 1;
            stored.Serial = maxSerial + 1;
            q.prepare(QStringLiteral("INSERT INTO COL (SEQ, SERIAL, NAME, TREE, LEVEL) VALUES (?, ?, ?, 0, 0)"));
            q.addBindValue(stored.Seq);
            q.addBindValue(stored.Serial);
            q.addBindValue(stored.Name);
            if (!Exec(q, problem)) return false;
        } else {
            q.prepare(QStringLiteral("UPDATE COL SET NAME = ? WHERE SEQ = ?"));
            q.addBindValue(stored.Name);
            q.addBindValue(stored.Seq);
            if (!Exec(q, problem)) return false;
            // An UPDATE that matches no record is no SQL error. Without this test the columns
            // would be stored under a SEQ that COL does not hold.
            if (q.numRowsAffected() == 0) {
                problem = QStringLiteral("COL に SEQ = %1 の表示列グループがありません。").arg(stored.Seq);
                return false;
            }
        }
        // The columns are replaced as a whole, so removed, added and moved ones need no separate
        // handling; SERIAL then follows the list order.
        q.prepare(QStringLiteral("DELETE FROM COL2 WHERE PARENTSEQ = ?"));
        q.addBindValue(stored.Seq);
        if (!Exec(q, problem)) return false;
        q.prepare(QStringLiteral(
            "INSERT INTO COL2 (PARENTSEQ, SERIAL, TITLE, CLASS, WIDTH, IMEMODE) VALUES (?, ?, ?, ?, ?, ?)"));
        // The statement is prepared once. Each exec makes the next addBindValue start at the first
        // placeholder again, so the six values must be added in the order of the column list.
        for (qsizetype i = 0; i < stored.Items.size(); ++i) {
            const TColumnSetItem& item = stored.Items[i];
            q.addBindValue(stored.Seq);
            q.addBindValue(static_cast<int>(i + 1));
            q.addBindValue(item.Title);
            q.addBindValue(item.Class);
            q.addBindValue(item.Width);
            q.addBindValue(QString::number(item.ImePosition));
            if (!Exec(q, problem)) return false;
        }
        return true;
    });
    if (ok) set = stored;
    return ok;
}

// A seq that COL does not hold is no error: the DELETE statements match nothing and the
// renumbering still runs.
bool DeleteColumnSet(const QSqlDatabase& db, int seq, QString* error) {
    return InTransaction(db, error, [&](QSqlDatabase& d, QString& problem) {
        QSqlQuery q(d);
        q.prepare(QStringLiteral("DELETE FROM COL WHERE SEQ = ?"));
        q.addBindValue(seq);
        if (!Exec(q, problem)) return false;
        q.prepare(QStringLiteral("DELETE FROM COL2 WHERE PARENTSEQ = ?"));
        q.addBindValue(seq);
        if (!Exec(q, problem)) return false;
        // rowid tells records apart even where SEQ is not unique.
        QList<qlonglong> rows;
        if (!q.exec(QStringLiteral("SELECT rowid FROM COL ORDER BY SERIAL, SEQ, rowid"))) {
            problem = DatabaseMessage(q.lastError());
            return false;
        }
        while (q.next()) rows.append(q.value(0).toLongLong());
        // The rowids are collected in full and the SELECT released before the updates, because
        // these change SERIAL, the column the SELECT sorts by. Remaining serials 1, 3, 4 become 1,
        // 2, 3.
        q.finish();
        q.prepare(QStringLiteral("UPDATE COL SET SERIAL = ? WHERE rowid = ?"));
        for (qsizetype i = 0; i < rows.size(); ++i) {
            q.addBindValue(static_cast<int>(i + 1));
            q.addBindValue(rows[i]);
            if (!Exec(q, problem)) return false;
        }
        return true;
    });
}

}  // namespace tavix
