// The drive list: a combo box of the mounted volumes by their root paths,
// "/" first, and the link that keeps it in step with a directory list.
#pragma once

#include <QComboBox>
#include <QString>

namespace parlune {

class DirectoryList;

class DriveList : public QComboBox {
  Q_OBJECT
 public:
  // Lists the mounted volumes that are ready and valid and shows "/".
  explicit DriveList(QWidget* parent = nullptr);

  // The root path of the volume shown.
  QString drive() const;
  // Shows the volume that holds `path`, without emitting driveChosen.
  void showDriveOf(const QString& path);
  // The root path of the mounted volume that holds `path` ("/" when none is known).
  static QString DriveOf(const QString& path);

 signals:
  // The user picked a volume in the list (never emitted by showDriveOf).
  void driveChosen(const QString& root);

 protected:
  // Reads the mounted volumes again, so volumes mounted since show up.
  void showPopup() override;

 private:
  void fillVolumes();
};

// Couples a drive list to a directory list as the forms need it: picking a
// drive points the directory list at the drive's root; when that fails (a
// drive that is not ready) the drive list goes back, without a message, to
// the drive of the directory list's path. Whenever the directory list's path
// changes, the drive list shows its drive. Both must outlive the link (the
// connections are made with `drives` as context).
void LinkDriveToDirectory(DriveList& drives, DirectoryList& directories);

}  // namespace parlune
