// frmParlune: the main window and the program's entry. It holds a run's
// inputs (the chosen mailboxes, the destination, "Copy Attachments"), owns the
// long-lived dialogs, loads the options at start and saves them at the end,
// and is the user-facing side of RunObserver while a run works.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QStringList>
#include <string>

#include "core/engine/run.h"
#include "core/options/option_set.h"
#include "core/options/option_store.h"
#include "desktop/noting_platform.h"
#include "desktop/run_summary.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace parlune {

class AttachmentDirectoryDialog;
class FileTimeDialog;
class OptionsDialog;
class DirectoryList;
class DriveList;
class HelpWindow;
class MailboxList;
class Platform;
class ProgressDialog;
class Prompter;
class StatusPrinterFactory;
class StatusViewer;
class ToolBar;

// The window's commands, one action each. The menus show them; the toolbar's
// buttons trigger the same actions and follow their enabled and checked states.
struct CommandSet {
  QAction* extract = nullptr;              // mnuConvert "Extract Messages"
  QAction* viewStatus = nullptr;           // mnuViewStatus "Examine Status..."
  QAction* copyAttachments = nullptr;      // mnuMoveAttachments "Copy Attachments" (checkable)
  QAction* attachmentDirectory = nullptr;  // mnuAttachmentDirectory "Attachment Directory..."
  QAction* changeFileTimes = nullptr;      // mnuChangeFileTimes "Change File times..."
  QAction* exit = nullptr;                 // mnuExit "Exit"
  QAction* options = nullptr;              // mnuOptions "Options..."
  QAction* saveOnExit = nullptr;           // mnuSaveonExit "Save Settings on Exit" (checkable)
  QAction* showToolTips = nullptr;         // mnuShowToolTips "Show Tool Tips" (checkable)
  QAction* help = nullptr;                 // mnuHelp "Help..."
  QAction* about = nullptr;                // mnuAbout "About..."
};

class MainWindow : public QMainWindow,
                   public RunObserver,
                   private OptionAlerts,
                   private LoadNotifier {
  Q_OBJECT
 public:
  // None of the dependencies is owned; all must outlive the window. The
  // window becomes the option set's alerts until it is destroyed.
  MainWindow(OptionSet& options, SettingsStore& store, Prompter& prompter, Platform& platform,
             StatusPrinterFactory& printers, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Start-up: centres and shows the window, loads the options, and sets the
  // summary blinking.
  void start();

  const CommandSet& commands() const { return commands_; }
  // The toolbar strip across the top (picToolBar) with its ten picture buttons.
  ToolBar* toolBarStrip() const { return toolBar_; }
  // cmbSourceFile: the chosen mailbox names in list order.
  const QStringList& selectedMailboxes() const { return selectedMailboxes_; }
  // False while a run has the commands disabled.
  bool commandsEnabled() const { return !running_; }
  StatusViewer& statusViewer() const { return *statusViewer_; }
  AttachmentDirectoryDialog& attachmentDirectoryDialog() const { return *attachmentDialog_; }

  // A request to end the program (SIGTERM, SIGHUP): a run is cancelled as
  // by Cancel, with its status line, and the window closes once the run has
  // ended; with no run, at once. A box or dialog waiting for an answer is
  // dismissed first, as by Escape. Closing saves what closing always saves.
  void endBySignal();

  // Show the options dialog and the file time dialog (modeless, state kept).
  void showOptionsDialog();
  void showFileTimeDialog();

  // RunObserver
  void setCommandsEnabled(bool enabled) override;
  void beep() override;
  void showError(const std::string& text) override;
  bool askOkCancel(const std::string& text) override;
  void setBusyPointer(bool busy) override;
  void appendStatus(const std::string& line) override;
  void setProgressStatus(const std::string& text) override;
  void setProgressNote(const std::string& text) override;
  void setProgressCaption(const std::string& text) override;
  void setProgressFraction(double f) override;
  void hideProgressBar() override;
  void setProgressPercentText(const std::string& text) override;
  void showProgress() override;
  void hideProgress() override;
  void refreshProgress() override;
  void pumpEvents() override;
  bool cancelRequested() override;
  void clearCancel() override;
  bool askRetryOrQuit(const std::string& text) override;
  void showFailure(const std::string& text) override;
  void clearMailboxSelection() override;
  void showWarning(const std::string& text) override;
  void messageFileWritten(const WrittenMessage& message) override;

  // The summary of the last run (hidden until a run got past its checks).
  RunSummary& runSummary() const { return *runSummary_; }

 signals:
  // A run disabled (false) or gave back (true) the commands.
  void commandsEnabledChanged(bool enabled);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // When a run last let the window handle its input (pumpEvents).
  QElapsedTimer lastPump_;

  // OptionAlerts (beep() serves both interfaces)
  void showOptionError(const std::string& text) override;
  // LoadNotifier
  void showOptionsInformation(const std::string& text) override;

  // Building (main_window_layout.cpp)
  void buildMenus();
  ToolBar* buildToolBarStrip(QWidget* parent);
  QGroupBox* buildSourceFrame();
  QGroupBox* buildDestinationFrame();
  QWidget* buildCentralWidget();
  void keepShortcutsFromEditors();

  // Source and destination choice (main_window_selection.cpp)
  void sourceDirectoryChanged(const QString& path);
  void mailboxChoiceChanged();
  void restoreMailboxChoice();
  void mailboxSelectionEdited();
  void selectAllMailboxes();
  void deselectAllMailboxes();
  void updateSelectionSummary();
  void blinkSummary();
  void copyAttachmentsToggled(bool checked);
  QString attachmentDirectoryDisplay() const;

  // Commands
  void connectCommands();
  void connectToolBar();
  void storeAsText();
  void storeAsHypertext();
  void extractMessages();
  RunInputs runInputs() const;
  void makeNewDirectory();  // main_window_make_directory.cpp
  bool createDirectory(const QString& path);
  void closeLongLivedWindows();
  void dismissModalDialogs();
  void startRun(const RunInputs& inputs);
  void finishRunSummary(RunResult result);
  QString withFailureNamed(const std::string& text);

  // What was made (main_window_summary.cpp)
  void openDestinationFolder();
  void openIndexPage();
  void runHintedMailboxesAgain();

  // Typed, browsed and dropped paths, and the kept window state
  // (main_window_paths.cpp)
  void applySourceText();
  bool applyDestinationText();
  void browseForSource();
  void browseForDestination();
  bool commitTypedPaths();
  void takeDroppedPaths(const QStringList& paths);
  void restoreWindowState();
  void saveWindowState();

  OptionSet& options_;
  SettingsStore& store_;
  Prompter& prompter_;
  Platform& platform_;
  // The platform runs work through: it names the file of a failure.
  NotingPlatform runPlatform_;

  CommandSet commands_;
  QStringList selectedMailboxes_;  // cmbSourceFile
  // cmbSentAttachments and cmbReceivedAttachments are not kept here: the
  // engine holds a message's attachment queues itself.
  bool running_ = false;
  bool endRequested_ = false;  // endBySignal() during a run: close when it ends
  // The last run's inputs, what it counted and the message files it wrote
  // (mailbox path, file path).
  RunInputs lastInputs_;
  RunTally tally_;
  std::vector<std::pair<std::string, std::string>> writtenFiles_;

  ToolBar* toolBar_ = nullptr;
  QLabel* summary_ = nullptr;     // lblNumberSelected
  QTimer* blinkTimer_ = nullptr;  // Timer1
  QLabel* attachmentLabel_ = nullptr;
  QLineEdit* attachmentDisplay_ = nullptr;  // txtShowAttachmentDirectory
  DriveList* sourceDrives_ = nullptr;
  DirectoryList* sourceDirectories_ = nullptr;
  MailboxList* mailboxes_ = nullptr;      // filSourceFile
  QComboBox* mailboxPattern_ = nullptr;   // which files the list takes for mailboxes
  QCheckBox* includeSubfolders_ = nullptr;
  QLineEdit* sourceText_ = nullptr;       // txtSourceDirectory
  QLineEdit* destinationText_ = nullptr;  // txtDestinationDirectory
  QPushButton* browseSourceButton_ = nullptr;
  QPushButton* browseDestinationButton_ = nullptr;
  RunSummary* runSummary_ = nullptr;
  DriveList* destinationDrives_ = nullptr;
  DirectoryList* destinationDirectories_ = nullptr;
  QPushButton* selectAllButton_ = nullptr;
  QPushButton* deselectAllButton_ = nullptr;
  QPushButton* createDirectoryButton_ = nullptr;

  StatusViewer* statusViewer_ = nullptr;
  AttachmentDirectoryDialog* attachmentDialog_ = nullptr;
  OptionsDialog* optionsDialog_ = nullptr;
  FileTimeDialog* fileTimeDialog_ = nullptr;
  HelpWindow* helpWindow_ = nullptr;
  ProgressDialog* progress_ = nullptr;  // created hidden by start()
};

}  // namespace parlune
