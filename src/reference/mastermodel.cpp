/*
 * Supplies the grid with a reference query's rows, read from a forward-only query and kept in
 * memory. Open closes the old query, has the rows counted, runs the statement and reads the first
 * block. After that data and Record call ReadTo, which fetches more rows when one not yet held is
 * asked for. Cells and null flags lie in two flat vectors, row after row, and both must grow
 * together, because RowsRead derives its count from the flags.
 */
#include "reference/mastermodel.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <algorithm>

#include "definitions/enginetext.h"
#include "definitions/sqlnames.h"

namespace tavix {

namespace {

// Rows read ahead of the one asked for: a few screens.
constexpr int ReadAhead = 256;

}  // namespace

TMasterModel::TMasterModel(QObject* parent) : QAbstractTableModel(parent) {}

// Setting ended_ makes ReadTo return at once, so no call reaches the emptied query.
void TMasterModel::Close() {
    beginResetModel();
    open_ = false;
    rows_ = 0;
    columns_.clear();
    query_ = QSqlQuery();
    ended_ = true;
    values_.clear();
    nulls_.clear();
    endResetModel();
}

// Close has finished its own model reset before this one begins, and a statement that fails leaves
// the model empty. With 1000 rows counted, rows 0 to 255 are read here; with none, ReadTo(-1)
// reads nothing.
bool TMasterModel::Open(const QSqlDatabase& db, const ReferenceQuery& query, int unit, QString* error) {
    Close();
    if (query.Empty()) return false;
    const long long counted = CountReference(db, query);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!ExecReference(q, query, error)) return false;

    beginResetModel();
    const QSqlRecord rec = ResultColumns(q);
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        // A length that is unknown or zero becomes 0, and a huge one is capped at 1048576 before
        // the cast to int.
        const int size = f.length() > 0 ? static_cast<int>(std::min<qsizetype>(f.length(), 1 << 20)) : 0;
        columns_.push_back({f.name(), f.name(), FieldWidthUnits(size) * unit, 0});
    }
    query_ = std::move(q);
    ended_ = false;
    open_ = true;
    if (counted >= 0) {
        rows_ = static_cast<int>(std::min<long long>(counted, 0x7fffffff));
        ReadTo(std::min(rows_, ReadAhead) - 1);
    } else {
        // A source that cannot count a statement as a derived table.
        ReadAll();
        rows_ = RowsRead();
    }
    endResetModel();
    return true;
}

// Const because painting calls it; the members it changes are mutable. With 256 rows held, asking
// for row 256 reads on to 512 rows.
void TMasterModel::ReadTo(int row) const {
    if (ended_ || row < RowsRead()) return;
    const int n = static_cast<int>(columns_.size());
    const int until = std::max(row + 1, RowsRead() + ReadAhead);
    while (RowsRead() < until) {
        if (!query_.next()) {
            ended_ = true;
            break;
        }
        for (int i = 0; i < n; ++i) {
            const QVariant v = query_.value(i);
            nulls_.push_back(v.isNull());
            values_.push_back(v.isNull() ? QString() : v.toString());
        }
        // Without columns nothing is stored and RowsRead stays 0, so the loop has to be ended
        // here.
        if (n == 0) {
            ended_ = true;
            break;
        }
    }
}

void TMasterModel::ReadAll() const {
    while (!ended_) ReadTo(RowsRead() + 4096);
}

MasterRecord TMasterModel::Record(int row) const {
    MasterRecord r;
    if (row < 0 || row >= rows_) return r;
    ReadTo(row);
    // The query may deliver fewer rows than were counted; such a row gives an empty record.
    if (row >= RowsRead()) return r;
    const size_t n = columns_.size();
    for (size_t i = 0; i < n; ++i) {
        // With three columns, field 1 of row 2 is at 2 * 3 + 1 = 7.
        const size_t at = static_cast<size_t>(row) * n + i;
        r.push_back({columns_[i].Name.toStdString(), ToEngineText(values_[at]), static_cast<bool>(nulls_[at])});
    }
    return r;
}

int TMasterModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TMasterModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TMasterModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= static_cast<int>(columns_.size())) return {};
    const TDBMaster& d = columns_[index.column()];
    switch (role) {
    case Qt::DisplayRole: {
        ReadTo(index.row());
        const size_t at = static_cast<size_t>(index.row()) * columns_.size() + index.column();
        return at < values_.size() ? values_[at] : QString();
    }
    case Qt::TextAlignmentRole: {
        const Qt::Alignment h = d.Alignment == 1 ? Qt::AlignRight : d.Alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
        return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    default: return {};
    }
}

QVariant TMasterModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size())) return {};
    if (role == Qt::DisplayRole) return columns_[section].Caption;
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

}  // namespace tavix
