// The mailbox list reads its directory synchronously with QDir, so the
// main window knows at once whether the list has entries after a change of
// directory (it enables "&Select All" and "&Deselect All" from that).
#include "ui/mailbox_list.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QStringListModel>

namespace parlune {

MailboxList::MailboxList(QWidget* parent) : QListView(parent), model_(new QStringListModel(this)) {
  setModel(model_);
  setSelectionMode(QAbstractItemView::MultiSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformItemSizes(true);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (!adjusting_) emit selectionEdited();
  });
}

void MailboxList::showDirectory(const QString& directory) {
  directory_ = directory;
  // Without QDir::CaseSensitive the name filter ignores letter case.
  const QStringList names = QDir(directory).entryList(QStringList{QStringLiteral("*.mbx")},
                                                      QDir::Files, QDir::Name | QDir::IgnoreCase);
  adjusting_ = true;
  model_->setStringList(names);
  selectionModel()->clear();
  adjusting_ = false;
}

int MailboxList::entryCount() const { return model_->rowCount(); }

QString MailboxList::entryName(int row) const {
  return model_->data(model_->index(row), Qt::DisplayRole).toString();
}

QStringList MailboxList::selectedNames() const {
  QStringList names;
  for (int row = 0; row < entryCount(); ++row) {
    if (selectionModel()->isRowSelected(row, QModelIndex())) names.append(entryName(row));
  }
  return names;
}

void MailboxList::setAllSelected(bool selected) {
  adjusting_ = true;
  if (selected && entryCount() > 0) {
    const QItemSelection all(model_->index(0), model_->index(entryCount() - 1));
    selectionModel()->select(all, QItemSelectionModel::Select);
  } else if (!selected) {
    selectionModel()->clearSelection();
  }
  adjusting_ = false;
}

}  // namespace parlune
