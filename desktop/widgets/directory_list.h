// The directory list: a tree of directories over QFileSystemModel, sorted by
// name as a file manager sorts (letter case aside, numbers by value), that
// shows one current directory (its path) in bold, opened from the root down.
#pragma once

#include <QString>
#include <QTreeView>

class QFileSystemModel;

namespace parlune {

class DirectoryList : public QTreeView {
  Q_OBJECT
 public:
  // Starts at the current working directory.
  explicit DirectoryList(QWidget* parent = nullptr);

  // The current directory: absolute, clean, without a trailing "/" (except "/").
  QString path() const;
  // Makes `path` the current directory (relative paths are taken from the
  // current working directory). Returns false and changes nothing when it is
  // not an existing, readable directory. Emits pathChanged when the current
  // directory changed (not when it is set to the one it already is).
  bool setPath(const QString& path);
  // Off: the list stops following changes on the disk (a run writing
  // thousands of files would have it read their directory after each one).
  // On again: the list reads the disk afresh and follows it.
  void setWatching(bool watching);

 signals:
  // The current directory changed: the user opened a directory (double-click
  // or Enter on it; a single click only selects), or setPath moved it.
  void pathChanged(const QString& path);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void openIndex(const QModelIndex& index);
  void showCurrent();
  QModelIndex rowOf(const QString& path) const;  // the view's row of a directory
  void attachNewModel();

  QFileSystemModel* model_ = nullptr;  // the view shows it through a sorting proxy
  QString path_;
  bool followCurrent_ = true;  // keep the current directory in sight while rows load
};

}  // namespace parlune
