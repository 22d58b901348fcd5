// The status log: the ordered status lines, as a list model for the viewer.
// Lines are kept as the engine's bytes and turned into display text only
// when a view asks for a row, so a log of millions of lines stays cheap.
#pragma once

#include <QAbstractListModel>
#include <string>
#include <vector>

namespace parlune {

class StatusLogModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit StatusLogModel(QObject* parent = nullptr);

  // Adds a line at the end (one row inserted).
  void append(const std::string& line);
  // Empties the log and gives its memory back.
  void clear();
  const std::vector<std::string>& lines() const { return lines_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // The display text of a row: the line as UTF-8 when valid, else as Latin-1.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  std::vector<std::string> lines_;
};

}  // namespace parlune
