// Paths the user types, pastes, browses to or drops, and the window state
// kept between starts: size and place of the main window and the status
// viewer, and the last source and destination folders. These are kept
// whether or not the options are saved on exit: they are not options.
#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <cerrno>
#include <cstring>

#include "desktop/main_window.h"
#include "desktop/status_viewer.h"
#include "desktop/widgets/directory_list.h"
#include "desktop/widgets/mailbox_list.h"
#include "desktop/widgets/prompter.h"
#include "desktop/widgets/text_edge.h"

namespace parlune {
namespace {

constexpr const char* kMainGeometryKey = "windowgeometry";
constexpr const char* kStatusGeometryKey = "statusgeometry";
constexpr const char* kSourceKey = "lastsource";
constexpr const char* kDestinationKey = "lastdestination";

// The store holds single-byte text: binary state as Base64, paths
// percent-encoded, so every byte of a path survives.
std::string EncodedPath(const QString& path) {
  return QUrl::toPercentEncoding(path, "/").toStdString();
}
QString DecodedPath(const std::string& text) {
  return QUrl::fromPercentEncoding(QByteArray::fromStdString(text));
}
std::string EncodedState(const QByteArray& state) { return state.toBase64().toStdString(); }
QByteArray DecodedState(const std::string& text) {
  return QByteArray::fromBase64(QByteArray::fromStdString(text));
}

// A typed path: "~" is the home folder, a relative path lies under `base`.
QString ExpandedPath(const QString& typed, const QString& base) {
  QString path = typed.trimmed();
  if (path == "~" || path.startsWith("~/")) path = QDir::homePath() + path.mid(1);
  if (path.startsWith("file://")) path = QUrl(path).toLocalFile();
  return QDir::cleanPath(QDir(base).absoluteFilePath(path));
}

// "'/x/y': No such file or directory" for a path that is not a folder.
QString NotAFolderText(const QString& path) {
  const QFileInfo entry(path);
  const char* cause = entry.exists() ? std::strerror(ENOTDIR) : std::strerror(ENOENT);
  return "Cannot open the folder '" + path + "': " + QString::fromLocal8Bit(cause) + ".";
}

}  // namespace

// A folder becomes the source; a file selects itself in its folder.
void MainWindow::applySourceText() {
  const QString path = ExpandedPath(sourceText_->text(), sourceDirectories_->path());
  const QFileInfo entry(path);
  if (entry.isFile()) {
    takeDroppedPaths({path});
    return;
  }
  if (!entry.isDir() || !sourceDirectories_->setPath(path)) {
    prompter_.beep();
    prompter_.message(this, "Error", NotAFolderText(path), MessageIcon::Exclamation,
                      MessageButtons::Ok);
    sourceText_->setFocus();
    sourceText_->selectAll();
    return;
  }
  sourceText_->setText(sourceDirectories_->path());
  sourceText_->setModified(false);
}

bool MainWindow::applyDestinationText() {
  const QString typed = destinationText_->text().trimmed();
  if (typed.isEmpty() || typed == FromLatin1(kNoneSelected)) {
    destinationText_->setText(FromLatin1(kNoneSelected));
    destinationText_->setModified(false);
    return true;
  }
  const QString path = ExpandedPath(typed, destinationDirectories_->path());
  if (!QFileInfo(path).isDir() || !destinationDirectories_->setPath(path)) {
    prompter_.beep();
    prompter_.message(this, "Error", NotAFolderText(path), MessageIcon::Exclamation,
                      MessageButtons::Ok);
    destinationText_->setFocus();
    destinationText_->selectAll();
    return false;
  }
  destinationText_->setText(destinationDirectories_->path());
  destinationText_->setModified(false);
  return true;
}

void MainWindow::browseForSource() {
  const auto chosen =
      prompter_.chooseFolder(this, "Folder of the mailboxes", sourceDirectories_->path());
  if (!chosen) return;
  sourceText_->setText(*chosen);
  applySourceText();
}

void MainWindow::browseForDestination() {
  const auto chosen = prompter_.chooseFolder(this, "Folder to place extracted messages",
                                             destinationDirectories_->path());
  if (!chosen) return;
  destinationText_->setText(*chosen);
  applyDestinationText();
}

// A path typed but not yet confirmed with Enter counts when a run starts.
bool MainWindow::commitTypedPaths() {
  if (sourceText_->isModified()) {
    applySourceText();
    if (sourceText_->isModified()) return false;
  }
  return !destinationText_->isModified() || applyDestinationText();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (running_ || !event->mimeData()->hasUrls()) return;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (!url.isLocalFile()) return;
  }
  event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) paths.append(url.toLocalFile());
  takeDroppedPaths(paths);
  event->acceptProposedAction();
}

// A folder becomes the source. Files select the mailboxes they are, in the
// folder of the first one; files that are not listed there are named.
void MainWindow::takeDroppedPaths(const QStringList& paths) {
  if (paths.isEmpty() || running_) return;
  const QFileInfo first(paths.front());
  if (first.isDir()) {
    if (sourceDirectories_->setPath(first.absoluteFilePath()))
      sourceText_->setText(sourceDirectories_->path());
    return;
  }
  const QString folder = first.absolutePath();
  if (!sourceDirectories_->setPath(folder) && sourceDirectories_->path() != folder) return;
  sourceText_->setText(sourceDirectories_->path());
  QStringList names;
  QStringList elsewhere;
  for (const QString& path : paths) {
    const QFileInfo entry(path);
    if (entry.absolutePath() == folder && entry.isFile()) {
      names.append(entry.fileName());
    } else {
      elsewhere.append(path);
    }
  }
  const QStringList unlisted = mailboxes_->selectNames(names);
  selectedMailboxes_ = mailboxes_->selectedNames();
  updateSelectionSummary();
  if (unlisted.isEmpty() && elsewhere.isEmpty()) return;
  prompter_.beep();
  QString text = "Not selected:";
  const QString pattern = MailboxPatternText(mailboxes_->mailboxPattern());
  for (const QString& name : unlisted) text += "\r\n" + name + " (not a mailbox, " + pattern + ")";
  for (const QString& path : elsewhere) text += "\r\n" + path + " (not in " + folder + ")";
  prompter_.message(this, "Mailboxes", text, MessageIcon::Exclamation, MessageButtons::Ok);
}

void MainWindow::restoreWindowState() {
  if (const QByteArray state = DecodedState(store_.read(kMainGeometryKey)); !state.isEmpty())
    restoreGeometry(state);
  if (const QByteArray state = DecodedState(store_.read(kStatusGeometryKey)); !state.isEmpty())
    statusViewer_->restoreGeometry(state);
  restoreMailboxChoice();
  const QString source = DecodedPath(store_.read(kSourceKey));
  if (!source.isEmpty() && sourceDirectories_->setPath(source))
    sourceText_->setText(sourceDirectories_->path());
  const QString destination = DecodedPath(store_.read(kDestinationKey));
  if (!destination.isEmpty() && destinationDirectories_->setPath(destination))
    destinationText_->setText(destinationDirectories_->path());
}

void MainWindow::saveWindowState() {
  store_.write(kMainGeometryKey, EncodedState(saveGeometry()));
  store_.write(kStatusGeometryKey, EncodedState(statusViewer_->saveGeometry()));
  store_.write(kSourceKey, EncodedPath(sourceDirectories_->path()));
  if (destinationText_->text() != FromLatin1(kNoneSelected))
    store_.write(kDestinationKey, EncodedPath(destinationDirectories_->path()));
}

}  // namespace parlune
