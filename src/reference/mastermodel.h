// The records of a reference group's query for grdMaster. The rows are
// counted by the database, then read forward in blocks as the grid first
// shows them and kept, so painting never walks the result from its start.
#pragma once

#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <vector>

#include "definitions/reference.h"
#include "engine/reference.h"

namespace tavix {

// A column of the grid: the field it shows and how.
struct TDBMaster {
    QString Name;
    QString Caption;
    int Width = 0;      // pixels
    int Alignment = 0;  // 0 left, 1 right, 2 centre
};

class TMasterModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TMasterModel(QObject* parent = nullptr);

    // Runs the statement; false with the database's message (the model is
    // then empty). unit is the width of one character in pixels.
    bool Open(const QSqlDatabase& db, const ReferenceQuery& query, int unit, QString* error = nullptr);
    // Empties the model and lets go of the query.
    void Close();
    bool IsOpen() const { return open_; }

    const std::vector<TDBMaster>& Descriptors() const { return columns_; }
    // The record of a row, field by field; empty when the row has none.
    MasterRecord Record(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Rows read from the database so far (for tests and benchmarks).
    int RowsRead() const { return static_cast<int>(nulls_.size() / std::max<size_t>(columns_.size(), 1)); }

private:
    // Reads on until `row` is held (or the query ends).
    void ReadTo(int row) const;
    void ReadAll() const;

    bool open_ = false;
    int rows_ = 0;
    std::vector<TDBMaster> columns_;
    mutable QSqlQuery query_;
    mutable bool ended_ = true;
    mutable std::vector<QString> values_;  // row by row
    mutable std::vector<bool> nulls_;
};

}  // namespace tavix
