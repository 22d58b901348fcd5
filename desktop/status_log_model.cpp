// The status log's list model.
#include "desktop/status_log_model.h"

#include "desktop/widgets/text_edge.h"

namespace parlune {

StatusLogModel::StatusLogModel(QObject* parent) : QAbstractListModel(parent) {
  publishTimer_.setSingleShot(true);
  connect(&publishTimer_, &QTimer::timeout, this, &StatusLogModel::publish);
}

// A line after a quiet spell shows at once; a burst waits for the timer.
void StatusLogModel::append(const std::string& line) {
  lines_.push_back(line);
  if (publishTimer_.isActive()) return;
  if (!sincePublished_.isValid() || sincePublished_.hasExpired(kPublishInterval)) {
    publish();
  } else {
    publishTimer_.start(static_cast<int>(kPublishInterval - sincePublished_.elapsed()));
  }
}

void StatusLogModel::publish() {
  publishTimer_.stop();
  const int count = lineCount();
  if (count == published_) return;
  sincePublished_.start();
  beginInsertRows(QModelIndex(), published_, count - 1);
  published_ = count;
  endInsertRows();
}

void StatusLogModel::clear() {
  publishTimer_.stop();
  beginResetModel();
  std::vector<std::string>().swap(lines_);
  published_ = 0;
  endResetModel();
  sincePublished_.invalidate();  // the next line shows at once
}

int StatusLogModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : published_;
}

QVariant StatusLogModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role != Qt::DisplayRole) return {};
  return FromStatusLine(lines_[static_cast<size_t>(index.row())]);
}

}  // namespace parlune
