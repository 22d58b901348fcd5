// One extraction run started from the desktop program's main window, for
// timing it against parlune-extract: the window is started offscreen with
// the program's default options, the mailbox's directory and the destination
// are chosen in its directory lists, "&Select All" picks the mailboxes, and
// "Extract Messages" runs. Message boxes are answered OK. The directory must
// hold only the mailboxes to extract.
//
//   gui_extract MAILBOX_DIRECTORY DESTINATION
//
// Prints the number of status lines on standard output.
#include <QApplication>
#include <QEventLoop>
#include <QFileSystemModel>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "core/platform/platform.h"
#include "core/options/option_set.h"
#include "core/options/option_store.h"
#include "desktop/widgets/directory_list.h"
#include "desktop/main_window.h"
#include "desktop/widgets/prompter.h"
#include "desktop/status_printing.h"
#include "desktop/status_viewer.h"

namespace {

using namespace parlune;

// The settings store starts empty: the window writes the program defaults.
class MemoryStore : public SettingsStore {
 public:
  std::string read(std::string_view key) override {
    auto found = values_.find(std::string(key));
    return found == values_.end() ? std::string() : found->second;
  }
  void write(std::string_view key, std::string_view value) override {
    values_[std::string(key)] = std::string(value);
  }

 private:
  std::map<std::string, std::string> values_;
};

// Every box is answered with its first button (OK, Yes) and shown on stderr.
class AnsweringPrompter : public Prompter {
 public:
  MessageAnswer message(QWidget*, const QString& title, const QString& text, MessageIcon,
                        MessageButtons buttons) override {
    std::fprintf(stderr, "[%s] %s\n", qPrintable(title), qPrintable(text));
    switch (buttons) {
      case MessageButtons::YesNo:
        return MessageAnswer::Yes;
      case MessageButtons::AbortRetryIgnore:
        return MessageAnswer::Abort;
      default:
        return MessageAnswer::Ok;
    }
  }
  std::optional<QString> input(QWidget*, const QString&, const QString&, const QString&) override {
    return std::nullopt;
  }
  void beep() override {}
};

class NoPrinters : public StatusPrinterFactory {
 public:
  std::unique_ptr<LinePrinter> open(int& error) override {
    error = 484;
    return nullptr;
  }
};

template <typename T>
T* Child(MainWindow& window, const char* name) {
  T* found = window.findChild<T*>(QString::fromLatin1(name));
  if (found == nullptr) {
    std::fprintf(stderr, "gui_extract: the main window has no %s\n", name);
    std::exit(1);
  }
  return found;
}

// A user chooses the directories and only then starts: the lists have read
// the directories they show by then. Started at once, the run would race the
// lists' background reading of the destination it fills.
void WaitForDirectoryListings(MainWindow& window) {
  const QList<QFileSystemModel*> models = window.findChildren<QFileSystemModel*>();
  int loading = 0;
  QEventLoop loop;
  for (QFileSystemModel* model : models) {
    if (model->rootPath().isEmpty()) continue;
    ++loading;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &loop,
                     [&loop, &loading, model](const QString& path) {
                       if (path == model->rootPath() && --loading == 0) loop.quit();
                     });
  }
  QTimer::singleShot(2000, &loop, &QEventLoop::quit);  // whatever is loaded by then
  if (loading > 0) loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: gui_extract MAILBOX_DIRECTORY DESTINATION\n", stderr);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  OptionSet options;
  MemoryStore store;
  AnsweringPrompter prompter;
  NoPrinters printers;
  MainWindow window(options, store, prompter, SystemPlatform(), printers);
  window.start();

  if (!Child<DirectoryList>(window, "dirSourceDirectory")
           ->setPath(QString::fromLocal8Bit(argv[1])) ||
      !Child<DirectoryList>(window, "dirDestinationDirectory")
           ->setPath(QString::fromLocal8Bit(argv[2]))) {
    std::fputs("gui_extract: a directory could not be shown\n", stderr);
    return 1;
  }
  WaitForDirectoryListings(window);
  Child<QPushButton>(window, "cmdSelectAll")->click();
  if (window.selectedMailboxes().isEmpty()) {
    std::fputs("gui_extract: no mailbox selected\n", stderr);
    return 1;
  }
  window.commands().extract->trigger();  // the run is synchronous
  std::printf("%d\n", window.statusViewer().lineCount());
  return 0;
}
