// A file list: the files of one directory that match a pattern ("*.*" by
// default), sorted by name. Several entries can be selected; a click toggles
// one. The file time dialog's filFiles, and the main window's mailbox list.
#pragma once

#include <QListView>
#include <QString>
#include <QStringList>

class QStringListModel;

namespace parlune {

class PatternFileList : public QListView {
  Q_OBJECT
 public:
  explicit PatternFileList(QWidget* parent = nullptr);

  // Patterns are separated by ";" and match in any letter case. As on the
  // system the dialog comes from, "name.*" also matches "name" without an
  // extension, so "*.*" lists every file. An empty pattern lists every file.
  void setPattern(const QString& pattern);
  QString pattern() const { return pattern_; }
  // Lists the matching files of `directory` afresh, none selected. Read at
  // once, so entryCount() answers right after.
  void showDirectory(const QString& directory);
  QString directory() const { return directory_; }

  int entryCount() const;
  QString entryName(int row) const;
  // The names of the selected entries, in list order.
  QStringList selectedNames() const;
  // Selects or deselects every entry at once, without selectionEdited.
  void setAllSelected(bool selected);
  // Selects exactly the entries named in `names`, without selectionEdited;
  // gives the names that are not listed.
  QStringList selectNames(const QStringList& names);

 signals:
  // The user changed the selection (a click or the keyboard).
  void selectionEdited();

 protected:
  // The entries of `directory` the list shows, in their order: by default the
  // files that match the pattern, by name.
  virtual QStringList listedNames(const QString& directory) const;

 private:
  QStringList nameFilters() const;

  QStringListModel* model_;
  QString pattern_ = QStringLiteral("*.*");
  QString directory_;
  bool adjusting_ = false;  // true while the selection changes from code
};

}  // namespace parlune
