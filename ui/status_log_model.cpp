// The status log's list model.
#include "ui/status_log_model.h"

#include "ui/text_edge.h"

namespace parlune {

StatusLogModel::StatusLogModel(QObject* parent) : QAbstractListModel(parent) {}

void StatusLogModel::append(const std::string& line) {
  const int row = static_cast<int>(lines_.size());
  // Announcing the row before the push_back and ending after it lets attached views insert exactly
  // one row.
  beginInsertRows(QModelIndex(), row, row);
  lines_.push_back(line);
  endInsertRows();
}

void StatusLogModel::clear() {
  beginResetModel();
  // Swapping with an empty vector releases its capacity, which clear() alone would keep.
  std::vector<std::string>().swap(lines_);
  endResetModel();
}

int StatusLogModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return static_cast<int>(lines_.size());
}

QVariant StatusLogModel::data(const QModelIndex& index, int role) const {
  // rowCount() is asked for the root, so a row past the end yields an empty QVariant.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role != Qt::DisplayRole) return {};
  return FromStatusLine(lines_[static_cast<size_t>(index.row())]);
}

}  // namespace parlune
