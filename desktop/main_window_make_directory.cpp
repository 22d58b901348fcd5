// "&Make New Directory": asks for a path until one level of directory could
// be made there, then shows it as the destination.
#include <QDir>
#include <QFileInfo>

#include "core/platform/platform.h"
#include "desktop/widgets/directory_list.h"
#include "desktop/main_window.h"
#include "desktop/widgets/prompter.h"
#include "desktop/widgets/text_edge.h"

namespace parlune {
namespace {

const QString kCreationError = QStringLiteral(
    "Error creating directory.\r\n\r\nMake sure you are specifying a directory at the root "
    "level, or only one directory lower than an existing directory");

// A directory, a file or a symbolic link (dangling or not) at `path`.
bool SomethingExistsAt(const QString& path) {
  const QFileInfo entry(path);
  return entry.exists() || entry.isSymLink();
}

}  // namespace

void MainWindow::makeNewDirectory() {
  for (;;) {
    const std::optional<QString> answer = prompter_.input(
        this, "Create Directory", "Enter the path name for the directory to be created.",
        QDir::homePath() + "/convmbxs");
    if (!answer || answer->isEmpty()) return;
    // A relative answer lies under the directory the destination list shows.
    const QString path =
        QDir::cleanPath(QDir(destinationDirectories_->path()).absoluteFilePath(*answer));
    if (SomethingExistsAt(path)) {
      prompter_.beep();
      const MessageAnswer again =
          prompter_.message(this, "Error", "Directory already exists.", MessageIcon::Critical,
                            MessageButtons::OkCancel);
      if (again == MessageAnswer::Ok) continue;
      return;
    }
    if (createDirectory(path)) return;
    prompter_.beep();
    prompter_.message(this, "Error", kCreationError, MessageIcon::Exclamation, MessageButtons::Ok);
  }
}

// One level only: the parent must exist. The status line and the move of the
// destination list follow only a successful creation.
bool MainWindow::createDirectory(const QString& path) {
  if (platform_.makeDirectory(ToPath(path)) != 0) return false;
  appendStatus("Created directory " + ToPath(path));
  return destinationDirectories_->setPath(path);
}

}  // namespace parlune
