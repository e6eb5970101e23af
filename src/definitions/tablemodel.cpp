/*
 * Shows one database table as an editable grid: rows arrive in blocks, one row at a time can hold
 * unsaved typing, and that row is written back as an INSERT or UPDATE. Open settles how a row is
 * identified (SQLite rowid, primary key, or not at all, which makes the table read-only), and
 * reading, saving and deleting build their SQL from that choice. Typed text waits in edits_ until
 * SubmitRow converts it, writes it in a transaction and reads the row back, so the grid shows what
 * the database kept. Failures pass through Fail, which tries to turn the driver's message into a
 * sentence naming the column and value.
 */
#include "definitions/tablemodel.h"

#include "definitions/database.h"
#include "definitions/enginetext.h"
#include "definitions/sqlnames.h"
#include "engine/entry.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlIndex>
#include <QTime>

#include <utility>

namespace tavix {

namespace {

// SQLite's names for one and the same hidden column, in the order Open considers them.
const char* const RowidNames[] = {"rowid", "oid", "_rowid_"};

// Decides three things for a column: right alignment, whether typed text is normalised as a
// number, and whether text left over after conversion is checked before saving.
bool IsNumericType(int id) {
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool IsIntegerType(int id) { return IsNumericType(id) && id != QMetaType::Double && id != QMetaType::Float; }

// A number typed as people type it ("１２３４", "1,650", "¥980") as the plain
// number the column takes; anything else as typed.
QString NumberText(const QString& typed) { return ToQString(NumberEntry(ToEngineText(typed.trimmed()))); }

// SQLite keeps any value in any column unless the table is declared STRICT.
bool SqliteTableIsStrict(const QSqlDatabase& db, const QString& table) {
    // The options of a CREATE TABLE stand after its last closing parenthesis, so a column that
    // happens to be called strict does not count. "CREATE TABLE t (a INT) STRICT" leaves " STRICT"
    // and gives true. A failed query or an unknown table gives false, and the table is then
    // treated as loosely typed.
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"))) return false;
    q.addBindValue(table);
    if (!q.exec() || !q.next()) return false;
    const QString sql = q.value(0).toString();
    const qsizetype close = sql.lastIndexOf(u')');
    return close >= 0 &&
           sql.mid(close + 1).contains(QRegularExpression(QStringLiteral("\\bSTRICT\\b"),
                                                          QRegularExpression::CaseInsensitiveOption));
}

// Digits of the mantissa that a double must carry: leading zeros do not count.
int SignificantDigits(const QString& number) {
    // Zeros after the first other digit do count, and the exponent does not: "0.00120" has 3
    // digits, "-12.5e10" has 3, "0" has none. BindValue uses the count to decide whether a double
    // may carry the number.
    int digits = 0;
    bool leading = true;
    for (const QChar ch : number) {
        if (ch == u'e' || ch == u'E') break;
        if (!ch.isDigit()) continue;
        if (leading && ch == u'0') continue;
        leading = false;
        ++digits;
    }
    return digits;
}

// This text is also what setData compares typing with and what the refusal messages quote, so a
// change here alters when a row counts as edited. NULL and an empty string both show as nothing.
// Doubles use the shortest form that reads back as the same number, so 0.1 shows as 0.1.
QString DisplayText(const QVariant& v) {
    if (v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return QStringLiteral("(バイナリ %1 バイト)").arg(v.toByteArray().size());
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return v.toString();
    }
}

// The column a driver's "table.column" names: the longest column of the
// table the text ends with (names may hold dots themselves); -1 when none.
int NamedColumn(const QString& qualified, const QStringList& columns) {
    // With columns "b" and "a.b", the text "t.a.b" ends with both, and the longer "a.b" wins. Of
    // equally long matches the earlier column stays.
    int best = -1;
    const QString text = qualified.trimmed();
    for (int i = 0; i < columns.size(); ++i) {
        const QString& c = columns[i];
        if (c.isEmpty()) continue;
        const bool match = text == c || text.endsWith(u'.' + c) ||
                           text.compare(c, Qt::CaseInsensitive) == 0 || text.endsWith(u'.' + c, Qt::CaseInsensitive);
        if (match && (best < 0 || c.size() > columns[best].size())) best = i;
    }
    return best;
}

// For messages, not for SQL: quotes inside the value are left as they are.
QString Quoted(const QString& value) { return u'\'' + value + u'\''; }

// What a value of the named server type is, for "…を入力してください".
QString TypeWord(const QString& type) {
    // The order of the tests matters: "timestamp" contains "time" and "datetime" contains both
    // "date" and "time", so the combined types must be recognised before the simple ones.
    const QString t = type.toLower();
    if (t.contains(u"timestamp") || t.contains(u"datetime")) return QStringLiteral("日時 (YYYY-MM-DD hh:mm:ss)");
    if (t.contains(u"date")) return QStringLiteral("日付 (YYYY-MM-DD)");
    if (t.contains(u"time")) return QStringLiteral("時刻 (hh:mm:ss)");
    if (t.contains(u"bool")) return QStringLiteral("真偽値 (true または false)");
    for (const char* number : {"int", "numeric", "decimal", "real", "double", "float", "money", "number"})
        if (t.contains(QLatin1String(number))) return QStringLiteral("数値");
    return QStringLiteral("%1 型の値").arg(type);
}

// The database's message with the driver's own error number, for a refused row.
QString RefusalMessage(const QSqlError& e) {
    QString text = DatabaseMessage(e);
    if (!e.nativeErrorCode().isEmpty()) text += QStringLiteral("\n(エラー番号: %1)").arg(e.nativeErrorCode());
    return text;
}

}  // namespace

// Recognises the message wording of SQLite and PostgreSQL, trying duplicate key, missing value,
// wrong type and failed check in that order. The two lists run in parallel, values[i] being the
// text shown for columns[i]. An empty result means the wording was not recognised, and Fail then
// falls back on the database's own message.
QString RefusedRowReason(const QSqlError& error, const QStringList& columns, const QStringList& values) {
    const QString text = error.databaseText() + u'\n' + error.driverText();
    // An unknown column (-1) yields an empty text instead of an index error, which keeps keyValues
    // as long as keyColumns.
    const auto valueOf = [&](int column) { return column >= 0 && column < values.size() ? values[column] : QString(); };
    const auto columnOf = [&](const QString& name) {
        QString n = name.trimmed();
        // PostgreSQL puts names that need it in double quotes and doubles a quote inside, so
        // "a""b" is turned back into a"b before the lookup.
        if (n.size() >= 2 && n.startsWith(u'"') && n.endsWith(u'"')) n = n.mid(1, n.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return NamedColumn(n, columns);
    };
    QRegularExpressionMatch m;

    // A key already there.
    QList<int> keyColumns;
    QStringList keyValues;
    // SQLite names the columns but not the values: from "UNIQUE constraint failed: t.a, t.b" the
    // columns a and b are looked up, and their values come from the row being saved.
    if ((m = QRegularExpression(QStringLiteral("UNIQUE constraint failed: ([^\n]+)")).match(text)).hasMatch()) {
        for (const QString& part : m.captured(1).split(QStringLiteral(", "))) {
            const int c = columnOf(part);
            keyColumns.append(c);
            keyValues.append(valueOf(c));
        }
    } else if ((m = QRegularExpression(QStringLiteral("Key \\((.+?)\\)=\\((.*)\\) already exists")).match(text)).hasMatch()) {
        // PostgreSQL's detail gives names and values, as in Key (a, b)=(1, 2). A single value is
        // taken straight from the message. Several are not split out of it, because a value may
        // contain a comma itself; the row's own texts are used instead.
        const QStringList names = m.captured(1).split(QStringLiteral(", "));
        for (const QString& name : names) keyColumns.append(columnOf(name));
        if (names.size() == 1) keyValues.append(m.captured(2));
        else for (int c : keyColumns) keyValues.append(valueOf(c));
    } else if (text.contains(u"duplicate key value violates unique constraint")) {
        // Without the detail line the message holds just the constraint's name, so no column can
        // be told.
        return QStringLiteral("同じキーの行が既に登録されています。");
    }
    if (!keyColumns.isEmpty()) {
        // A key over an expression such as lower(name) matches no column. Building the sentence
        // below would then index columns with -1, so the general wording is given.
        if (keyColumns.contains(-1)) return QStringLiteral("同じキーの行が既に登録されています。");
        QStringList parts;
        for (qsizetype i = 0; i < keyColumns.size(); ++i) parts.append(columns[keyColumns[i]] + u' ' + Quoted(keyValues[i]));
        if (parts.size() == 1) return parts[0] + QStringLiteral(" は既に登録されています。");
        return parts.join(QStringLiteral("、")) + QStringLiteral(" の組み合わせは既に登録されています。");
    }

    // A required value missing.
    int missing = -2;
    // Three outcomes: -2 when no such message was found, -1 when the message was found but its
    // column is not in the list, otherwise the column's index.
    if ((m = QRegularExpression(QStringLiteral("NOT NULL constraint failed: ([^\n]+)")).match(text)).hasMatch())
        missing = columnOf(m.captured(1));
    else if ((m = QRegularExpression(QStringLiteral("null value in column (\"(?:[^\"]|\"\")*\"|\\S+)")).match(text)).hasMatch())
        missing = columnOf(m.captured(1));
    if (missing >= 0) return columns[missing] + QStringLiteral(" は省略できません。値を入力してください。");
    if (missing == -1) return QStringLiteral("省略できない列に値がありません。");

    // A value of the wrong type.
    if ((m = QRegularExpression(QStringLiteral("cannot store \\w+ value in (\\w+) column ([^\n]+)")).match(text)).hasMatch()) {
        // This is how a STRICT table of SQLite refuses a value, for example "cannot store TEXT
        // value in INTEGER column t.a". If the column is not recognised, the later patterns are
        // still tried.
        const int c = columnOf(m.captured(2));
        if (c >= 0)
            return columns[c] + QStringLiteral(" に ") + Quoted(valueOf(c)) + QStringLiteral(" は入力できません。") +
                   TypeWord(m.captured(1)) + QStringLiteral("を入力してください。");
    }
    if ((m = QRegularExpression(QStringLiteral("invalid input syntax for (?:type )?([\\w ]+?): \"(.*)\"")).match(text)).hasMatch()) {
        const QString value = m.captured(2);
        // This PostgreSQL message quotes the value but names no column, so the first column whose
        // text equals it is taken. A second pass ignores surrounding blanks, since BindValue trims
        // a number before sending it while the grid still holds it as typed.
        int c = int(values.indexOf(value));
        if (c < 0)
            for (int i = 0; i < values.size() && c < 0; ++i)
                if (values[i].trimmed() == value.trimmed()) c = i;
        const QString want = TypeWord(m.captured(1)) + QStringLiteral("を入力してください。");
        if (c >= 0 && c < columns.size())
            return columns[c] + QStringLiteral(" に ") + Quoted(value) + QStringLiteral(" は入力できません。") + want;
        return Quoted(value) + QStringLiteral(" は入力できません。") + want;
    }

    // A failed check.
    if ((m = QRegularExpression(QStringLiteral("CHECK constraint failed: ([^\n]+)")).match(text)).hasMatch() ||
        (m = QRegularExpression(QStringLiteral("violates check constraint \"([^\"]+)\"")).match(text)).hasMatch())
        return QStringLiteral("値が条件「%1」を満たしていません。").arg(m.captured(1).trimmed());
    return QString();
}

TTableModel::TTableModel(QObject* parent) : QAbstractTableModel(parent) {}

TTableModel::~TTableModel() {
    // The cursor is released before the connection handle it reads through, without relying on the
    // order in which the members are destroyed.
    cursor_ = QSqlQuery();
    db_ = QSqlDatabase();
}

// Returns false with the table closed and the error told if the connection, the name, the columns
// or the first block fails. Close leaves the last error standing, so it is cleared here. Close
// also drops a pending row, and Fail therefore does not look for a row's values while opening.
bool TTableModel::Open(const QSqlDatabase& db, const QString& sourceTable, const QString& schema) {
    Close();
    beginResetModel();
    db_ = db;
    table_ = sourceTable;
    lastError_ = QSqlError();
    lastErrorText_.clear();
    lastErrorDetail_.clear();
    if (!db_.isValid() || !db_.isOpen()) {
        endResetModel();
        return Fail(QStringLiteral("データベースが開いていません。"));
    }
    quotedTable_ = QuoteTableName(db_, schema, sourceTable);
    if (quotedTable_.isEmpty()) {
        QString problem = NameProblem(db_, sourceTable);
        if (problem.isEmpty()) problem = NameProblem(db_, schema);
        db_ = QSqlDatabase();
        endResetModel();
        return Fail(QStringLiteral("テーブル「%1」を開けません: %2").arg(sourceTable, problem));
    }
    const bool sqlite = db_.driverName() == QLatin1String("QSQLITE");
    QSqlError columnsError;
    if (sqlite) {
        record_ = db_.record(sourceTable);
        columnsError = db_.lastError();
    } else {
        // The driver's own lookup by name would split it at its dots.
        QSqlQuery probe(db_);
        // The condition is false for every row, so the query delivers the column descriptions and
        // no data.
        if (probe.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(quotedTable_)))
            record_ = ResultColumns(probe);
        else
            columnsError = probe.lastError();
    }
    if (record_.isEmpty()) {
        const QSqlError e = columnsError;
        db_ = QSqlDatabase();
        endResetModel();
        return Fail(QStringLiteral("テーブル「%1」の列を読めません。").arg(sourceTable), e);
    }
    // Runs parallel to record_: index i means the same column in both, and in the Values of a row
    // and in edits_.
    for (int i = 0; i < record_.count(); ++i) quotedColumns_.append(QuoteIdentifier(db_, record_.fieldName(i)));

    // SQLite's rowid finds every row of an ordinary table, with or without a
    // key; a column of that name hides it, so each alias is tried in turn.
    if (sqlite) {
        for (const char* alias : RowidNames) {
            const QString name = QString::fromLatin1(alias);
            if (record_.indexOf(name) >= 0) continue;
            QSqlQuery probe(db_);
            // LIMIT 0 reads no row and merely tests whether the name is known. In a table with its
            // own column "rowid", that name is passed over and "oid" is the one tested.
            if (probe.exec(QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(name, quotedTable_))) {
                rowidName_ = name;
                keyKind_ = KeyKind::Rowid;
            }
            break;  // a table without rowid answers no alias
        }
    }
    if (keyKind_ == KeyKind::None) {
        QList<int> columns;
        for (const QString& name : PrimaryKeyColumns(db_, schema, sourceTable)) columns.append(record_.indexOf(name));
        // If one key column is missing among the columns read, the key cannot identify a row;
        // keyKind_ stays None and the table becomes read-only.
        if (!columns.isEmpty() && !columns.contains(-1)) {
            keyColumns_ = columns;
            keyKind_ = KeyKind::Primary;
        }
    }
    if (keyKind_ == KeyKind::None)
        readOnlyReason_ = QStringLiteral("主キーがなく行を特定できないため、読み取り専用です。");
    // Reading by key leaves no statement open between blocks, so writes in
    // between cannot disturb the reading (SQLite).
    keyset_ = sqlite && keyKind_ != KeyKind::None;
    looseTypes_ = IsSqlite(db_) && !SqliteTableIsStrict(db_, sourceTable);
    // Must be set before StartReading, because ReadBlockInto returns at once, without rows and
    // without an error, while the table is not open.
    open_ = true;
    const bool ok = StartReading();
    if (!ok) {
        // Unreadable: nothing stays open, the error stays told.
        cursor_ = QSqlQuery();
        rows_.clear();
        open_ = false;
        db_ = QSqlDatabase();
    }
    endResetModel();
    return ok;
}

// The texts of the last error are left alone, so they can still be asked for after closing.
void TTableModel::Close() {
    beginResetModel();
    cursor_ = QSqlQuery();
    db_ = QSqlDatabase();
    table_.clear();
    quotedTable_.clear();
    record_ = QSqlRecord();
    quotedColumns_.clear();
    keyKind_ = KeyKind::None;
    rowidName_.clear();
    keyColumns_.clear();
    keyset_ = false;
    looseTypes_ = false;
    lastFetchedKey_.clear();
    atEnd_ = true;
    open_ = false;
    rows_.clear();
    ownKeys_.clear();
    pendingRow_ = -1;
    pendingNew_ = false;
    edits_.clear();
    readOnlyReason_.clear();
    endResetModel();
}

bool TTableModel::IsOpen() const { return open_; }
bool TTableModel::IsEditable() const { return open_ && keyKind_ != KeyKind::None; }
QString TTableModel::ReadOnlyReason() const { return readOnlyReason_; }
QString TTableModel::ColumnName(int column) const { return record_.fieldName(column); }

// --- reading -------------------------------------------------------------------

QString TTableModel::SelectList() const {
    // The rowid goes after the table's own columns, and KeyOf relies on that position.
    QString sql = QStringLiteral("SELECT ") + quotedColumns_.join(QStringLiteral(", "));
    if (keyKind_ == KeyKind::Rowid) sql += QStringLiteral(", ") + rowidName_;
    return sql + QStringLiteral(" FROM ") + quotedTable_;
}

QString TTableModel::KeyCondition() const {
    // The question marks stand in the order of keyColumns_, the order in which KeyOf builds a key
    // and BindKey binds it. All three must change together.
    if (keyKind_ == KeyKind::Rowid) return rowidName_ + QStringLiteral(" = ?");
    QStringList parts;
    for (int c : keyColumns_) parts.append(quotedColumns_[c] + QStringLiteral(" = ?"));
    return parts.join(QStringLiteral(" AND "));
}

void TTableModel::BindKey(QSqlQuery& q, const QList<QVariant>& key) const {
    for (const QVariant& v : key) q.addBindValue(v);
}

QList<QVariant> TTableModel::KeyOf(const QSqlQuery& q, const QList<QVariant>& values) const {
    QList<QVariant> key;
    // With three columns the values sit at 0 to 2 and the rowid at 3, which is values.size(). A
    // primary key is picked out of the values already read. Without either the key stays empty.
    if (keyKind_ == KeyKind::Rowid) {
        key.append(q.value(int(values.size())));
    } else if (keyKind_ == KeyKind::Primary) {
        for (int c : keyColumns_) key.append(values[c]);
    }
    return key;
}

TTableModel::Row TTableModel::RowFrom(const QSqlQuery& q) const {
    Row row;
    row.Values.reserve(record_.count());
    for (int i = 0; i < record_.count(); ++i) row.Values.append(q.value(i));
    row.Key = KeyOf(q, row.Values);
    return row;
}

// The type goes into the string along with the value, so the integer 1 and the text "1" stay
// different keys. Two keys are thus equal here only if they were read with the same types; ReadRow
// and the block reading both get them through RowFrom.
QString TTableModel::KeyString(const QList<QVariant>& key) {
    QString s;
    for (const QVariant& v : key) {
        s += QString::number(v.typeId()) + u':' + v.toString();
        s += QChar(0x1f);
    }
    return s;
}

// Starts again from the first row. Reading by key needs no open statement and just forgets the
// last key; otherwise one cursor is opened here and stays open between blocks. Open and Refresh
// call this inside a model reset, since the old rows vanish without a removal signal.
bool TTableModel::StartReading() {
    rows_.clear();
    lastFetchedKey_.clear();
    cursor_ = QSqlQuery();
    atEnd_ = false;
    cursorRows_ = 0;
    if (!keyset_) {
        cursor_ = QSqlQuery(db_);
        cursor_.setForwardOnly(true);
        // Decimals come as their exact text.
        cursor_.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!cursor_.exec(SelectList())) {
            atEnd_ = true;
            return Fail(QStringLiteral("テーブル「%1」を読めません。").arg(table_), cursor_.lastError());
        }
    }
    return ReadBlock();
}

bool TTableModel::ReadBlock() {
    std::vector<Row> got;
    // Rows read before a failure are still shown; the result reports the failure separately.
    const bool ok = ReadBlockInto(got);
    InsertFetched(std::move(got));
    return ok;
}

bool TTableModel::ReadBlockInto(std::vector<Row>& got) {
    if (atEnd_ || !open_) return true;
    // FetchAll passes the same vector block after block, so the size of this block has to be
    // measured from here and not from zero.
    const size_t before = got.size();
    if (keyset_) {
        QString order;
        QString after;
        if (keyKind_ == KeyKind::Rowid) {
            // The next block is found by key and not by offset: after a block ending at rowid 500
            // the condition is rowid > 500. Rows deleted in the part already read therefore do not
            // shift the rest.
            order = rowidName_;
            after = rowidName_ + QStringLiteral(" > ?");
        } else {
            QStringList cols;
            for (int c : keyColumns_) cols.append(quotedColumns_[c]);
            order = cols.join(QStringLiteral(", "));
            QStringList marks(cols.size(), QStringLiteral("?"));
            // Several key columns are compared as one row value: after (1, 9) comes (2, 0), since
            // 2 > 1 decides. Comparing the columns one by one and joining with AND would lose that
            // row, as 0 is not above 9.
            after = cols.size() == 1 ? cols[0] + QStringLiteral(" > ?")
                                     : QStringLiteral("(%1) > (%2)").arg(order, marks.join(QStringLiteral(", ")));
        }
        QString sql = SelectList();
        if (!lastFetchedKey_.isEmpty()) sql += QStringLiteral(" WHERE ") + after;
        sql += QStringLiteral(" ORDER BY %1 LIMIT %2").arg(order).arg(FetchBlock);
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        bool ok = q.prepare(sql);
        if (ok) {
            // For the first block the key is empty, so nothing is bound, matching the statement
            // without WHERE.
            BindKey(q, lastFetchedKey_);
            ok = q.exec();
        }
        while (ok && q.next()) got.push_back(RowFrom(q));
        if (!ok || q.lastError().isValid()) {
            // Marks the end on failure too; otherwise canFetchMore would stay true and a view
            // would run into the same error again and again.
            atEnd_ = true;
            return Fail(QStringLiteral("テーブル「%1」を読めません。").arg(table_), q.lastError());
        }
        // A short block is the last one. If the table's size is an exact multiple of the block
        // size, one more read finds nothing and ends it.
        if (got.size() - before < size_t(FetchBlock)) atEnd_ = true;
        // Taken before InsertFetched leaves out rows already on screen, so the reading position
        // moves on even if the whole block is dropped.
        if (got.size() > before) lastFetchedKey_ = got.back().Key;
    } else {
        while (got.size() - before < size_t(FetchBlock)) {
            if (!cursor_.next()) {
                // next() gives false at the end as well as on an error; the cursor's error tells
                // them apart and is copied before finish().
                const QSqlError e = cursor_.lastError();
                atEnd_ = true;
                cursor_.finish();
                if (e.isValid()) return Fail(QStringLiteral("テーブル「%1」を読めません。").arg(table_), e);
                break;
            }
            got.push_back(RowFrom(cursor_));
            // Counts what the cursor gave, including rows InsertFetched later leaves out, because
            // RetryAfterReconnect has to skip exactly that many.
            ++cursorRows_;
        }
    }
    return true;
}

void TTableModel::InsertFetched(std::vector<Row> got) {
    // Rows written here are on screen already, whatever their key is now.
    if (!ownKeys_.isEmpty())
        std::erase_if(got, [this](const Row& r) { return ownKeys_.contains(KeyString(r.Key)); });
    if (got.empty()) return;
    // A new row stays last.
    const int at = pendingNew_ ? int(rows_.size()) - 1 : int(rows_.size());
    beginInsertRows(QModelIndex(), at, at + int(got.size()) - 1);
    rows_.insert(rows_.begin() + at, std::make_move_iterator(got.begin()), std::make_move_iterator(got.end()));
    if (pendingNew_) pendingRow_ = int(rows_.size()) - 1;
    endInsertRows();
}

bool TTableModel::ReadRow(const QList<QVariant>& key, Row& row, bool& found) {
    // A true result with found false means that the query worked but no row has this key, for
    // instance after a trigger changed it. False is kept for a failed query.
    found = false;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    // The same number policy as the cursor's, so a row read back shows its decimals alike and its
    // key gives the same KeyString as when a block delivers it.
    if (!keyset_) q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ok = q.prepare(SelectList() + QStringLiteral(" WHERE ") + KeyCondition());
    if (ok) {
        BindKey(q, key);
        ok = q.exec();
    }
    if (!ok) return Fail(QStringLiteral("保存した行を読み直せません。"), q.lastError());
    if (q.next()) {
        row = RowFrom(q);
        found = true;
    }
    return true;
}

bool TTableModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && open_ && !atEnd_; }

void TTableModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid()) return;
    // fetchMore has no result to return, so the handler is the way a view's reading error reaches
    // the user.
    if (!ReadBlock() && fetchErrorHandler_) fetchErrorHandler_(lastErrorText_);
}

// One insertion for all of it: a view handles each insertion in time
// proportional to its rows.
void TTableModel::FetchAll() {
    std::vector<Row> got;
    bool ok = true;
    while (ok && canFetchMore()) ok = ReadBlockInto(got);
    // Also runs after a failure, so that the blocks read until then are shown before the error is
    // told.
    InsertFetched(std::move(got));
    if (!ok && fetchErrorHandler_) fetchErrorHandler_(lastErrorText_);
}

void TTableModel::SetFetchErrorHandler(std::function<void(const QString&)> handler) {
    fetchErrorHandler_ = std::move(handler);
}

// --- the model -------------------------------------------------------------------

int TTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int TTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : record_.count(); }

QString TTableModel::CellText(int row, int column) const {
    // An entry without a value means the cell was not touched; an entry with an empty text means
    // it was cleared. The first shows the stored value, the second shows nothing.
    if (row == pendingRow_ && column < edits_.size() && edits_[column]) return *edits_[column];
    return DisplayText(rows_[size_t(row)].Values[column]);
}

bool TTableModel::CellEditable(int row, int column) const {
    if (!IsEditable()) return false;
    // While one row is pending the others are locked, because there is a single edits_ for the
    // whole table. Submitting or reverting the row unlocks them.
    if (pendingRow_ >= 0 && row != pendingRow_) return false;
    if (State(row) == RowState::Unidentified) return false;
    const QVariant& v = rows_[size_t(row)].Values[column];
    // Binary data shows as a note of its size, and editing would save that note in place of the
    // data. A NULL has nothing to lose and may be edited.
    return v.isNull() || v.typeId() != QMetaType::QByteArray;
}

QVariant TTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return CellText(index.row(), index.column());
    case RowStateRole:
        return int(State(index.row()));
    case Qt::TextAlignmentRole:
        // Goes by the column's type and not by the cell's value, so NULLs and text typed into a
        // numeric column align with the rest.
        if (IsNumericType(record_.field(index.column()).metaType().id()))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant TTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal) return record_.fieldName(section);
    if (section < 0 || section >= rowCount()) return QVariant();
    // The row's position counted from 1, not its key; it changes when a row above is removed.
    return QString::number(section + 1);
}

Qt::ItemFlags TTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (CellEditable(index.row(), index.column())) f |= Qt::ItemIsEditable;
    return f;
}

bool TTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount()) return false;
    const int r = index.row();
    const int c = index.column();
    if (!CellEditable(r, c)) return false;
    const QString text = value.toString();
    // Opening an editor and leaving it unchanged must not make the row pending. It also keeps a
    // NULL as it is when the empty editor is closed.
    if (text == CellText(r, c)) return true;
    if (pendingRow_ >= 0 && pendingRow_ != r) return false;
    if (pendingRow_ < 0) {
        pendingRow_ = r;
        pendingNew_ = false;
        edits_ = QList<std::optional<QString>>(record_.count());
        edits_[c] = text;
        // The first edit changes the state of the whole row, so its cells are all announced. Later
        // edits, and those in a new row, which is pending from the start, announce just their own
        // cell.
        RowChanged(r);
        return true;
    }
    edits_[c] = text;
    emit dataChanged(index, index);
    return true;
}

// The standard hooks do nothing, so a view calling them neither saves nor drops the pending row;
// SubmitRow and RevertRow do that.
bool TTableModel::submit() { return true; }
void TTableModel::revert() {}

int TTableModel::PendingRow() const { return pendingRow_; }

TTableModel::RowState TTableModel::State(int row) const {
    // Tested before the key: a new row has no key yet and would otherwise count as Unidentified
    // and refuse typing.
    if (row == pendingRow_) return pendingNew_ ? RowState::New : RowState::Edited;
    if (keyKind_ != KeyKind::None && rows_[size_t(row)].Key.isEmpty()) return RowState::Unidentified;
    return RowState::Stored;
}

// --- writing ---------------------------------------------------------------------

QVariant TTableModel::BindValue(int column, const std::optional<QString>& text) const {
    const QSqlField field = record_.field(column);
    const QMetaType type = field.metaType();
    // A cleared cell is stored as NULL of the column's type, so an empty string cannot be entered
    // through the grid.
    if (!text || text->isEmpty()) return QVariant(type);
    const int id = type.id();
    const QString t = IsNumericType(id) ? NumberText(*text) : text->trimmed();
    bool ok = false;
    if (IsIntegerType(id)) {
        const qlonglong v = t.toLongLong(&ok);
        // "42" goes as an integer. "1.5" or a number beyond 64 bits does not convert and falls
        // through to the end, where it is sent as text.
        if (ok) return v;
    } else if (id == QMetaType::Double || id == QMetaType::Float) {
        // Only where the number keeps every digit typed; otherwise the text
        // goes as typed and the database converts it (or says why not).
        const double v = t.toDouble(&ok);
        // A double reproduces 15 decimal digits reliably. "0.10" has 2 and goes as a number;
        // "1234567890.1234567" has 17 and goes as text, so no digit is rounded away here.
        if (ok && SignificantDigits(t) <= 15) return v;
    } else if (id == QMetaType::Bool) {
        if (t == u"1" || t.compare(u"true", Qt::CaseInsensitive) == 0) return true;
        if (t == u"0" || t.compare(u"false", Qt::CaseInsensitive) == 0) return false;
    } else if (id == QMetaType::QDate) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (d.isValid()) return d;
    } else if (id == QMetaType::QDateTime) {
        QDateTime d = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!d.isValid()) d = QDateTime::fromString(t, Qt::ISODate);
        if (d.isValid()) return d;
    } else if (id == QMetaType::QTime) {
        const QTime d = QTime::fromString(t, Qt::ISODate);
        if (d.isValid()) return d;
    }
    // Reached by text columns and by whatever did not convert. Numbers go in their normalised
    // form, everything else exactly as typed with its blanks, so a text column keeps leading
    // spaces.
    return IsNumericType(id) ? t : *text;
}

// Where the database would keep a text in a numeric column (formulas reading
// the master value would take it for 0), the first such value, said as the
// database's own refusals are.
QString TTableModel::NonNumberProblem(const QList<int>& changed) const {
    if (!looseTypes_) return QString();
    for (int c : changed) {
        if (!IsNumericType(record_.field(c).metaType().id()) || !edits_[c] || edits_[c]->isEmpty()) continue;
        const QVariant bound = BindValue(c, edits_[c]);
        // A text from BindValue alone does not prove a bad entry, since decimals with more than 15
        // digits come as text too. Hence the second test, whether it reads as a number.
        if (bound.typeId() == QMetaType::QString && ReadsAsNoNumber(ToEngineText(bound.toString())))
            return record_.fieldName(c) + QStringLiteral(" に ") + Quoted(*edits_[c]) +
                   QStringLiteral(" は入力できません。数値を入力してください。");
    }
    return QString();
}

// Returns false so that callers can end with it directly. The text gets a second line with the
// reason when the database reported an error, while the detail keeps the database's message and
// error number.
bool TTableModel::Fail(const QString& text, const QSqlError& error) {
    lastError_ = error;
    lastErrorText_ = text;
    lastErrorDetail_.clear();
    if (error.isValid()) {
        lastErrorDetail_ = RefusalMessage(error);
        QString reason;
        // The pending row supplies the values to quote, so a failed save must call this before
        // edits_ is cleared.
        if (pendingRow_ >= 0) {
            QStringList columns;
            QStringList values;
            for (int c = 0; c < record_.count(); ++c) {
                columns.append(record_.fieldName(c));
                values.append(CellText(pendingRow_, c));
            }
            reason = RefusedRowReason(error, columns, values);
        }
        // Without a reason of our own the driver's says why.
        lastErrorText_ += u'\n' + (reason.isEmpty() ? DatabaseMessage(error) : reason);
    }
    return false;
}

bool TTableModel::Begin() {
    inTransaction_ = false;
    // Without transactions this still succeeds, with inTransaction_ false. Commit and Rollback
    // then have nothing to do, and a statement takes effect at once.
    if (!db_.driver()->hasFeature(QSqlDriver::Transactions)) return true;
    if (!db_.transaction()) return Fail(QStringLiteral("トランザクションを開始できません。"), db_.lastError());
    inTransaction_ = true;
    return true;
}

bool TTableModel::Commit() {
    if (!inTransaction_) return true;
    inTransaction_ = false;
    if (db_.commit()) return true;
    // Copied before the rollback, which may replace the connection's last error with its own.
    const QSqlError e = db_.lastError();
    db_.rollback();
    return Fail(QStringLiteral("変更を確定できません。"), e);
}

void TTableModel::Rollback() {
    if (inTransaction_) db_.rollback();
    inTransaction_ = false;
}

// Cell by cell: a view repaints a single cell's rectangle, but all of
// itself for a range. (The row's state is no header text for the same
// reason: a header change lays the whole view out again.)
void TTableModel::RowChanged(int row) {
    for (int c = 0; c < columnCount(); ++c) emit dataChanged(index(row, c), index(row, c));
}

void TTableModel::ClearPending() {
    // Touches neither rows_ nor the views. For a new row the caller has to remove the row itself,
    // and for an edited one it has to announce the change.
    pendingRow_ = -1;
    pendingNew_ = false;
    edits_.clear();
}

bool TTableModel::SubmitRow() {
    // A failed Submit leaves the edits in place, so the second try writes the same row. It happens
    // only if the connection was lost and could be restored; a refusal by the database is not
    // repeated.
    if (Submit()) return true;
    return RetryAfterReconnect() && Submit();
}

bool TTableModel::DeleteRow(int r) {
    // Delete removes the row from the model after the database has done so, so after a failure r
    // still means the same row.
    if (Delete(r)) return true;
    return RetryAfterReconnect() && Delete(r);
}

// True when the connection was lost and now stands again. The open cursor
// died with it: it is opened again past the rows it had given.
bool TTableModel::RetryAfterReconnect() {
    if (!reconnect_ || !open_ || !ConnectionLost(db_)) return false;
    cursor_ = QSqlQuery();
    QString why;
    if (!reconnect_(&why)) {
        lastErrorText_ += QStringLiteral("\nデータベースに接続し直せません: ") + why;
        return false;
    }
    // Reading by key needs nothing here, as a block is a query of its own and lastFetchedKey_
    // outlives the connection.
    if (!keyset_ && !atEnd_) {
        cursor_ = QSqlQuery(db_);
        cursor_.setForwardOnly(true);
        cursor_.setNumericalPrecisionPolicy(QSql::HighPrecision);
        bool ok = cursor_.exec(SelectList());
        for (qsizetype i = 0; ok && i < cursorRows_; ++i) ok = cursor_.next();
        // If the cursor cannot be brought back to its place, reading ends with the rows on screen.
        // The result is still true, because the connection stands and the write can be tried
        // again.
        if (!ok) {
            cursor_.finish();
            atEnd_ = true;
        }
    }
    return true;
}

void TTableModel::SetReconnect(Reconnector reconnect) { reconnect_ = std::move(reconnect); }

bool TTableModel::Submit() {
    if (pendingRow_ < 0) return true;
    const int r = pendingRow_;
    QList<int> changed;
    // Just the touched columns go into the statement: an INSERT leaves the others to their
    // defaults, and an UPDATE does not overwrite what someone else changed in them meanwhile.
    for (int c = 0; c < edits_.size(); ++c)
        if (edits_[c]) changed.append(c);
    if (changed.isEmpty()) {
        // Nothing typed: a new row goes away, an edited one is as it was.
        if (pendingNew_) {
            RevertRow();
        } else {
            ClearPending();
            RowChanged(r);
        }
        return true;
    }
    lastError_ = QSqlError();
    lastErrorText_.clear();
    lastErrorDetail_.clear();
    // Checked before the transaction begins, so there is nothing to roll back and the edits stay
    // for correction.
    if (const QString problem = NonNumberProblem(changed); !problem.isEmpty())
        return Fail((pendingNew_ ? QStringLiteral("テーブル「%1」に行を追加できません。")
                                 : QStringLiteral("テーブル「%1」の行を保存できません。"))
                        .arg(table_) +
                    u'\n' + problem);
    if (!Begin()) return false;

    // The reference stays valid to the end because nothing below adds or removes rows.
    Row& row = rows_[size_t(r)];
    QList<QVariant> key;
    QSqlQuery q(db_);
    if (pendingNew_) {
        QStringList cols;
        QStringList marks;
        for (int c : changed) {
            cols.append(quotedColumns_[c]);
            marks.append(QStringLiteral("?"));
        }
        QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(quotedTable_, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        bool keyTyped = keyKind_ == KeyKind::Primary;
        // True only if each key column has a text; a cleared one would be bound as NULL and could
        // not find the row again.
        for (int c : keyColumns_) keyTyped = keyTyped && edits_[c].has_value() && !edits_[c]->isEmpty();
        // A key the server makes (a serial column) comes back with the row.
        const bool returning = keyKind_ == KeyKind::Primary && !keyTyped &&
                               db_.driver()->dbmsType() == QSqlDriver::PostgreSQL;
        if (returning) {
            QStringList keyCols;
            for (int c : keyColumns_) keyCols.append(quotedColumns_[c]);
            sql += QStringLiteral(" RETURNING ") + keyCols.join(QStringLiteral(", "));
        }
        bool ok = q.prepare(sql);
        if (ok) {
            for (int c : changed) q.addBindValue(BindValue(c, edits_[c]));
            ok = q.exec();
        }
        if (!ok) {
            const QSqlError e = q.lastError();
            Rollback();
            return Fail(QStringLiteral("テーブル「%1」に行を追加できません。").arg(table_), e);
        }
        // Finds the key of the new row by the rowid, the typed key or the returned key. If none of
        // them applies it stays empty, and the row becomes Unidentified after saving.
        if (keyKind_ == KeyKind::Rowid) {
            key.append(q.lastInsertId());
        } else if (keyTyped) {
            for (int c : keyColumns_) key.append(BindValue(c, edits_[c]));
        } else if (returning && q.next()) {
            for (int i = 0; i < keyColumns_.size(); ++i) key.append(q.value(i));
        }
    } else {
        QStringList sets;
        for (int c : changed) sets.append(quotedColumns_[c] + QStringLiteral(" = ?"));
        const QString sql =
            QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(quotedTable_, sets.join(QStringLiteral(", ")), KeyCondition());
        bool ok = q.prepare(sql);
        if (ok) {
            // The new values are bound first and the old key after them, following the order of
            // SET and WHERE.
            for (int c : changed) q.addBindValue(BindValue(c, edits_[c]));
            BindKey(q, row.Key);
            ok = q.exec();
        }
        if (!ok) {
            const QSqlError e = q.lastError();
            Rollback();
            return Fail(QStringLiteral("テーブル「%1」の行を保存できません。").arg(table_), e);
        }
        const int affected = q.numRowsAffected();
        if (affected == 0) {
            Rollback();
            return Fail(QStringLiteral("この行はほかのユーザーが削除したかキーを変えたため、保存できません。"
                                       "「最新の情報に更新」で読み直してください。"));
        }
        if (affected > 1) {
            Rollback();
            return Fail(QStringLiteral("同じキーの行が複数あるため、この行だけを保存することができません。"));
        }
        // The row is read back under the key it has now: if the key was (1, a) and the second
        // column was changed to b, the search uses (1, b). Untouched parts keep their old values.
        key = row.Key;
        if (keyKind_ == KeyKind::Primary)
            for (int i = 0; i < keyColumns_.size(); ++i)
                if (edits_[keyColumns_[i]]) key[i] = BindValue(keyColumns_[i], edits_[keyColumns_[i]]);
    }
    q.finish();

    // What the database holds now: its defaults, conversions and triggers.
    Row stored;
    bool found = false;
    // Read before the commit, so that a failure here can still undo the write and leave the row
    // pending.
    if (!key.isEmpty() && !ReadRow(key, stored, found)) {
        Rollback();
        return false;
    }
    if (!Commit()) return false;

    if (found) {
        row = std::move(stored);
    } else {
        // The row was written but cannot be found again, so the values sent are shown in its
        // place. Without a key it is Unidentified and stays locked until Refresh reads the table
        // anew.
        for (int c : changed) row.Values[c] = BindValue(c, edits_[c]);
        row.Key.clear();
    }
    // If the key was changed, a later block may contain this row again: changed from 10 to 900
    // while reading by primary key has reached 500, it would appear twice. InsertFetched leaves
    // out the keys noted here.
    if (!row.Key.isEmpty()) ownKeys_.insert(KeyString(row.Key));
    ClearPending();
    RowChanged(r);
    return true;
}

void TTableModel::RevertRow() {
    if (pendingRow_ < 0) return;
    const int r = pendingRow_;
    if (pendingNew_) {
        // No longer pending while the views hear of the removal: they may
        // move their cursor, and leaving a pending row saves it.
        ClearPending();
        beginRemoveRows(QModelIndex(), r, r);
        rows_.erase(rows_.begin() + r);
        endRemoveRows();
        return;
    }
    // Cleared first, so that the views, asking for the cells again, get the stored values.
    ClearPending();
    RowChanged(r);
}

int TTableModel::AppendRow() {
    if (!IsEditable() || pendingRow_ >= 0) return -1;
    // The rest of the table is read first, so the new row really stands after the stored ones and
    // its number does not move.
    FetchAll();
    const int r = int(rows_.size());
    beginInsertRows(QModelIndex(), r, r);
    Row row;
    // A placeholder per column is needed because CellText and CellEditable index Values directly.
    // The key stays empty until the row is saved.
    for (int c = 0; c < record_.count(); ++c) row.Values.append(QVariant());
    rows_.push_back(std::move(row));
    pendingRow_ = r;
    pendingNew_ = true;
    edits_ = QList<std::optional<QString>>(record_.count());
    endInsertRows();
    return r;
}

bool TTableModel::Delete(int r) {
    if (r < 0 || r >= rowCount()) return false;
    // A new row does not exist in the database yet, so dropping it from the model is enough.
    if (r == pendingRow_ && pendingNew_) {
        RevertRow();
        return true;
    }
    if (!IsEditable()) return Fail(readOnlyReason_);
    const Row& row = rows_[size_t(r)];
    if (row.Key.isEmpty())
        return Fail(QStringLiteral("この行はキーが分からないため削除できません。「最新の情報に更新」の後に削除してください。"));
    lastError_ = QSqlError();
    lastErrorText_.clear();
    lastErrorDetail_.clear();
    if (!Begin()) return false;
    QSqlQuery q(db_);
    bool ok = q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quotedTable_, KeyCondition()));
    if (ok) {
        BindKey(q, row.Key);
        ok = q.exec();
    }
    if (!ok) {
        const QSqlError e = q.lastError();
        Rollback();
        return Fail(QStringLiteral("テーブル「%1」の行を削除できません。").arg(table_), e);
    }
    const int affected = q.numRowsAffected();
    q.finish();
    // No row had this key any more, so the grid is out of date; the row stays on screen until the
    // user refreshes.
    if (affected == 0) {
        Rollback();
        return Fail(QStringLiteral("この行はほかのユーザーが削除したかキーを変えたため、削除できません。"
                                   "「最新の情報に更新」で読み直してください。"));
    }
    if (affected > 1) {
        Rollback();
        return Fail(QStringLiteral("同じキーの行が複数あるため、この行だけを削除することができません。"));
    }
    if (!Commit()) return false;
    // The deleted row's changes go with it, before the views hear of it.
    if (pendingRow_ == r) ClearPending();
    beginRemoveRows(QModelIndex(), r, r);
    rows_.erase(rows_.begin() + r);
    // Rows below the deleted one move up: with row 7 pending, deleting row 3 makes it row 6, and
    // its edits must follow it.
    if (pendingRow_ > r) --pendingRow_;
    endRemoveRows();
    return true;
}

bool TTableModel::Refresh() {
    if (!open_) return false;
    // Reading again replaces rows_, and pendingRow_ would then point its edits at whatever row
    // lands on that number.
    if (pendingRow_ >= 0) return Fail(QStringLiteral("保存していない変更があります。"));
    lastError_ = QSqlError();
    lastErrorText_.clear();
    lastErrorDetail_.clear();
    beginResetModel();
    // The whole table is read afresh, so noted keys would now hide rows that are no longer on
    // screen.
    ownKeys_.clear();
    bool ok = StartReading();
    // The failed start has set atEnd_, so reconnecting does not open a cursor itself; the second
    // StartReading does that from the first row.
    if (!ok && RetryAfterReconnect()) ok = StartReading();
    endResetModel();
    return ok;
}

QSqlError TTableModel::LastError() const { return lastError_; }
QString TTableModel::LastErrorText() const { return lastErrorText_; }
// Empty when the failure did not come from the database, for example when an entry was no number.
QString TTableModel::LastErrorDetail() const { return lastErrorDetail_; }

}  // namespace tavix
