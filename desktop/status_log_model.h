// The status log: the ordered status lines, as a list model for the viewer.
// Lines are kept as the engine's bytes and turned into display text only
// when a view asks for a row, so a log of millions of lines stays cheap.
//
// A view relays itself out whenever rows are inserted, at a cost that grows
// with the log. A run appends lines far faster than an eye can follow, so
// lines appended within kPublishInterval of the last insertion are handed to
// the views together, in one insertion, when the interval has passed. The
// log itself (lines(), lineCount()) always holds every line at once.
#pragma once

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QTimer>
#include <string>
#include <vector>

namespace parlune {

class StatusLogModel : public QAbstractListModel {
  Q_OBJECT
 public:
  static constexpr int kPublishInterval = 100;  // ms

  explicit StatusLogModel(QObject* parent = nullptr);

  // Adds a line at the end of the log.
  void append(const std::string& line);
  // Empties the log and gives its memory back.
  void clear();
  const std::vector<std::string>& lines() const { return lines_; }
  int lineCount() const { return static_cast<int>(lines_.size()); }
  // Hands every appended line to the views now.
  void publish();

  // The rows the views have been given so far.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // The display text of a row: the line as UTF-8 when valid, else as Latin-1.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  std::vector<std::string> lines_;
  int published_ = 0;
  QElapsedTimer sincePublished_;
  QTimer publishTimer_;
};

}  // namespace parlune
