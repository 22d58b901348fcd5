// filSourceFile: the mailbox files of one directory, matched by "*.mbx" in
// any letter case and sorted by name. Several entries can be selected; a
// click toggles one.
#pragma once

#include <QListView>
#include <QString>
#include <QStringList>

class QStringListModel;

namespace parlune {

class MailboxList : public QListView {
  Q_OBJECT
 public:
  explicit MailboxList(QWidget* parent = nullptr);

  // Lists the matching files of `directory` afresh, none selected. The
  // listing is read at once, so entryCount() answers right after.
  void showDirectory(const QString& directory);
  QString directory() const { return directory_; }
  int entryCount() const;
  QString entryName(int row) const;
  // The names of the selected entries, in list order.
  QStringList selectedNames() const;
  // Selects or deselects every entry at once, without selectionEdited.
  void setAllSelected(bool selected);

 signals:
  // The user changed the selection (a click or the keyboard).
  void selectionEdited();

 private:
  QStringListModel* model_;
  QString directory_;
  bool adjusting_ = false;  // true while the selection changes from code
};

}  // namespace parlune
