// The drive list: mounted volumes by root path, "/" first. A volume that
// cannot be read counts as not ready; LinkDriveToDirectory takes care of
// going back to the directory's drive when the user picks one.
#include "desktop/widgets/drive_list.h"

#include <QDir>
#include <QStorageInfo>
#include <algorithm>

#include "desktop/widgets/directory_list.h"

namespace parlune {
namespace {

QStringList MountedRoots() {
  QStringList roots;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (volume.isValid() && volume.isReady()) roots.append(volume.rootPath());
  }
  roots.removeDuplicates();
  // "/" first, the others in the order of their paths.
  std::sort(roots.begin(), roots.end(), [](const QString& a, const QString& b) {
    if (a == "/" || b == "/") return a == "/" && b != "/";
    return a < b;
  });
  if (roots.isEmpty() || roots.front() != "/") roots.prepend("/");
  return roots;
}

bool Contains(const QString& root, const QString& path) {
  if (root == "/") return path.startsWith('/');
  return path == root || path.startsWith(root + '/');
}

}  // namespace

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
  fillVolumes();
  setCurrentIndex(0);
  connect(this, &QComboBox::activated, this,
          [this](int index) { emit driveChosen(itemText(index)); });
}

QString DriveList::drive() const { return currentText(); }

QString DriveList::DriveOf(const QString& path) {
  const QString clean = QDir::cleanPath(QDir(path).absolutePath());
  QString best = "/";
  for (const QString& root : MountedRoots()) {
    if (Contains(root, clean) && root.size() > best.size()) best = root;
  }
  return best;
}

void DriveList::showDriveOf(const QString& path) {
  const QString root = DriveOf(path);
  int index = findText(root);
  if (index < 0) {
    addItem(root);
    index = count() - 1;
  }
  setCurrentIndex(index);
}

void DriveList::showPopup() {
  const QString shown = drive();
  fillVolumes();
  const int index = findText(shown);
  if (index >= 0) {
    setCurrentIndex(index);
  } else {
    addItem(shown);  // keep showing the drive even if it went away
    setCurrentIndex(count() - 1);
  }
  QComboBox::showPopup();
}

void DriveList::fillVolumes() {
  const QSignalBlocker quiet(this);
  clear();
  addItems(MountedRoots());
}

void LinkDriveToDirectory(DriveList& drives, DirectoryList& directories) {
  DriveList* driveList = &drives;
  DirectoryList* directoryList = &directories;
  QObject::connect(driveList, &DriveList::driveChosen, driveList,
                   [driveList, directoryList](const QString& root) {
                     // A drive that cannot be read: back to the directory's drive, silently.
                     if (!directoryList->setPath(root))
                       driveList->showDriveOf(directoryList->path());
                   });
  QObject::connect(directoryList, &DirectoryList::pathChanged, driveList,
                   [driveList](const QString& path) { driveList->showDriveOf(path); });
  drives.showDriveOf(directories.path());
}

}  // namespace parlune
