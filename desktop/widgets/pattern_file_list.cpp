// The file list reads its directory synchronously with QDir, so its window
// knows at once whether the list has entries after a change of directory or
// pattern (and enables its Select All / Deselect All from that).
#include "desktop/widgets/pattern_file_list.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QStringListModel>

namespace parlune {

// The list keeps its names in a QStringListModel and reads each directory synchronously, so
// entryCount answers right after showDirectory. Every selection change made from code is wrapped
// in adjusting_, so the selectionChanged connection emits selectionEdited only for the user's own
// clicks and keys. setPattern only stores the pattern; it takes effect at the next showDirectory,
// which rebuilds the list with nothing selected.
PatternFileList::PatternFileList(QWidget* parent)
    : QListView(parent), model_(new QStringListModel(this)) {
  setModel(model_);
  setSelectionMode(QAbstractItemView::MultiSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformItemSizes(true);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (!adjusting_) emit selectionEdited();
  });
}

void PatternFileList::setPattern(const QString& pattern) { pattern_ = pattern; }

QStringList PatternFileList::nameFilters() const {
  QStringList filters;
  for (const QString& part : pattern_.split(';', Qt::SkipEmptyParts)) {
    const QString filter = part.trimmed();
    if (filter.isEmpty()) continue;
    filters.append(filter);
    // "name.*" also adds "name", so an extensionless file matches: "*.*" adds "*", and "doc.*"
    // adds "doc".
    if (filter.endsWith(QStringLiteral(".*"))) filters.append(filter.chopped(2));
  }
  // An empty pattern, or one of only ";" and blanks, lists every file.
  if (filters.isEmpty()) filters.append(QStringLiteral("*"));
  return filters;
}

QStringList PatternFileList::listedNames(const QString& directory) const {
  // Without QDir::CaseSensitive the name filters ignore letter case.
  return QDir(directory).entryList(nameFilters(), QDir::Files, QDir::Name | QDir::IgnoreCase);
}

void PatternFileList::showDirectory(const QString& directory) {
  directory_ = directory;
  const QStringList names = listedNames(directory);
  // Replacing the model and clearing the selection must not look like a user edit.
  adjusting_ = true;
  model_->setStringList(names);
  selectionModel()->clear();
  adjusting_ = false;
}

int PatternFileList::entryCount() const { return model_->rowCount(); }

QString PatternFileList::entryName(int row) const {
  return model_->data(model_->index(row), Qt::DisplayRole).toString();
}

QStringList PatternFileList::selectedNames() const {
  QStringList names;
  for (int row = 0; row < entryCount(); ++row) {
    if (selectionModel()->isRowSelected(row, QModelIndex())) names.append(entryName(row));
  }
  return names;
}

void PatternFileList::setAllSelected(bool selected) {
  adjusting_ = true;
  // With no entries there is no row range to select, so selecting all does nothing.
  if (selected && entryCount() > 0) {
    const QItemSelection all(model_->index(0), model_->index(entryCount() - 1));
    selectionModel()->select(all, QItemSelectionModel::Select);
  } else if (!selected) {
    selectionModel()->clearSelection();
  }
  adjusting_ = false;
}

QStringList PatternFileList::selectNames(const QStringList& names) {
  adjusting_ = true;
  // Starting from no selection makes every row not named end up deselected.
  selectionModel()->clearSelection();
  QStringList missing;
  for (const QString& name : names) {
    // indexOf gives the first matching row, so a name given twice just selects that row again.
    const int row = static_cast<int>(model_->stringList().indexOf(name));
    if (row < 0) {
      missing.append(name);
      continue;
    }
    selectionModel()->select(model_->index(row), QItemSelectionModel::Select);
  }
  adjusting_ = false;
  return missing;
}

}  // namespace parlune
