// frmParlune: construction, start-up, the commands of the menus and the end
// of the program, and the toolbar buttons wired to those commands.
#include "desktop/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <utility>

#include "core/engine/run.h"
#include "core/filetime/file_times.h"
#include "desktop/dialogs/about_box.h"
#include "desktop/dialogs/attachment_directory_dialog.h"
#include "desktop/dialogs/file_time/file_time_dialog.h"
#include "desktop/dialogs/help_window.h"
#include "desktop/dialogs/options/options_dialog.h"
#include "desktop/progress_dialog.h"
#include "desktop/status_viewer.h"
#include "desktop/toolbar.h"
#include "desktop/widgets/directory_list.h"
#include "desktop/widgets/drive_list.h"
#include "desktop/widgets/mailbox_list.h"
#include "desktop/widgets/prompter.h"
#include "desktop/widgets/text_edge.h"
#include "pdf/pdf_writer.h"

namespace parlune {

MainWindow::MainWindow(OptionSet& options, SettingsStore& store, Prompter& prompter,
                       Platform& platform, StatusPrinterFactory& printers, QWidget* parent)
    : QMainWindow(parent),
      options_(options),
      store_(store),
      prompter_(prompter),
      platform_(platform),
      runPlatform_(platform) {
  setObjectName("frmParlune");
  setWindowTitle("Parlune/HTML Conversion Utility");
  setAcceptDrops(true);

  buildMenus();
  setCentralWidget(buildCentralWidget());
  keepShortcutsFromEditors();
  // Sized with the attachment-directory row shown; the lists take any room
  // the user gives the window.
  resize(sizeHint());
  attachmentLabel_->hide();
  attachmentDisplay_->hide();

  blinkTimer_ = new QTimer(this);
  blinkTimer_->setObjectName("Timer1");
  blinkTimer_->setInterval(1000);
  statusViewer_ = new StatusViewer(prompter_, printers, this);
  attachmentDialog_ = new AttachmentDirectoryDialog(prompter_, this);
  // Created before the options load, so the dialog shows every loaded value.
  optionsDialog_ = new OptionsDialog(options_, prompter_, this);
  fileTimeDialog_ = new FileTimeDialog(prompter_, platform_, this);
  helpWindow_ = new HelpWindow(this);

  LinkDriveToDirectory(*sourceDrives_, *sourceDirectories_);
  LinkDriveToDirectory(*destinationDrives_, *destinationDirectories_);
  connectCommands();
  connectToolBar();
  mailboxes_->showDirectory(sourceDirectories_->path());
  sourceText_->setText(sourceDirectories_->path());
  options_.setAlerts(this);
}

MainWindow::~MainWindow() { options_.setAlerts(nullptr); }

void MainWindow::start() {
  if (const QScreen* screen = this->screen()) {
    const QRect available = screen->availableGeometry();
    resize(size().boundedTo(available.size() * 9 / 10));
    move(available.center() - rect().center());
  }
  restoreWindowState();
  show();
  LoadOptions(options_, store_, *this);
  commands_.saveOnExit->setChecked(options_.isOn(Option::saveSettingsOnExit));
  commands_.showToolTips->setChecked(options_.isOn(Option::showToolTips));
  toolBar_->setShowTips(commands_.showToolTips->isChecked());
  if (destinationText_->text().isEmpty()) destinationText_->setText(FromLatin1(kNoneSelected));
  if (progress_ == nullptr) progress_ = new ProgressDialog(this);
  // "Copy Attachments" starts unchecked: picAttachdir disabled and grey.
  toolBar_->setCopyAttachments(commands_.copyAttachments->isChecked());
  toolBar_->setHtmlFormat(options_.isOn(Option::htmlOutput));
  updateSelectionSummary();
  blinkTimer_->start(1000);
  progress_->clearCancel();
  CaptureTimeZone(platform_);
}

void MainWindow::connectCommands() {
  connect(commands_.extract, &QAction::triggered, this, &MainWindow::extractMessages);
  connect(commands_.viewStatus, &QAction::triggered, statusViewer_, &StatusViewer::showViewer);
  connect(commands_.copyAttachments, &QAction::toggled, this, &MainWindow::copyAttachmentsToggled);
  connect(commands_.attachmentDirectory, &QAction::triggered, attachmentDialog_,
          &AttachmentDirectoryDialog::showDialog);
  connect(commands_.changeFileTimes, &QAction::triggered, this, &MainWindow::showFileTimeDialog);
  connect(commands_.exit, &QAction::triggered, this, &QWidget::close);
  connect(commands_.options, &QAction::triggered, this, &MainWindow::showOptionsDialog);
  connect(commands_.saveOnExit, &QAction::toggled, this,
          [this](bool on) { options_.setOn(Option::saveSettingsOnExit, on); });
  connect(commands_.showToolTips, &QAction::toggled, this,
          [this](bool on) { options_.setOn(Option::showToolTips, on); });
  connect(commands_.help, &QAction::triggered, helpWindow_, &HelpWindow::showContents);
  connect(commands_.about, &QAction::triggered, this, [this] { ShowAboutBox(this); });

  connect(sourceDirectories_, &DirectoryList::pathChanged, this,
          &MainWindow::sourceDirectoryChanged);
  connect(destinationDirectories_, &DirectoryList::pathChanged, destinationText_,
          &QLineEdit::setText);
  connect(mailboxes_, &MailboxList::selectionEdited, this, &MainWindow::mailboxSelectionEdited);
  connect(mailboxPattern_, &QComboBox::currentIndexChanged, this,
          &MainWindow::mailboxChoiceChanged);
  connect(includeSubfolders_, &QCheckBox::toggled, this, &MainWindow::mailboxChoiceChanged);
  connect(selectAllButton_, &QPushButton::clicked, this, &MainWindow::selectAllMailboxes);
  connect(deselectAllButton_, &QPushButton::clicked, this, &MainWindow::deselectAllMailboxes);
  connect(createDirectoryButton_, &QPushButton::clicked, this, &MainWindow::makeNewDirectory);
  connect(blinkTimer_, &QTimer::timeout, this, &MainWindow::blinkSummary);
  connect(sourceDirectories_, &DirectoryList::pathChanged, sourceText_, &QLineEdit::setText);
  connect(sourceText_, &QLineEdit::returnPressed, this, &MainWindow::applySourceText);
  connect(destinationText_, &QLineEdit::returnPressed, this, [this] { applyDestinationText(); });
  connect(browseSourceButton_, &QPushButton::clicked, this, &MainWindow::browseForSource);
  connect(browseDestinationButton_, &QPushButton::clicked, this, &MainWindow::browseForDestination);
  connect(runSummary_, &RunSummary::openFolderClicked, this, &MainWindow::openDestinationFolder);
  connect(runSummary_, &RunSummary::openIndexClicked, this, &MainWindow::openIndexPage);
  connect(runSummary_, &RunSummary::runAgainClicked, this, &MainWindow::runHintedMailboxesAgain);
  connect(attachmentDialog_, &AttachmentDirectoryDialog::directoryChosen, this,
          [this] { attachmentDisplay_->setText(attachmentDirectoryDisplay()); });
  connect(attachmentDialog_, &AttachmentDirectoryDialog::choiceCancelled, this,
          [this] { attachmentDisplay_->setText(attachmentDirectoryDisplay()); });
}

// Each button that shares a command with the menus triggers the menu's
// action, so a disabled entry leaves its button without effect too. The
// pictures follow the states the commands change.
void MainWindow::connectToolBar() {
  const std::pair<void (ToolBar::*)(), QAction*> shared[] = {
      {&ToolBar::attachClicked, commands_.copyAttachments},
      {&ToolBar::attachDirClicked, commands_.attachmentDirectory},
      {&ToolBar::optionsClicked, commands_.options},
      {&ToolBar::convertClicked, commands_.extract},
      {&ToolBar::statusClicked, commands_.viewStatus},
      {&ToolBar::clockClicked, commands_.changeFileTimes},
      {&ToolBar::exitClicked, commands_.exit},
      {&ToolBar::helpClicked, commands_.help},
  };
  for (const auto& [clicked, action] : shared) {
    connect(toolBar_, clicked, action, &QAction::trigger);
  }
  connect(toolBar_, &ToolBar::textClicked, this, &MainWindow::storeAsText);
  connect(toolBar_, &ToolBar::htmlClicked, this, &MainWindow::storeAsHypertext);

  connect(this, &MainWindow::commandsEnabledChanged, toolBar_,
          [this](bool enabled) { toolBar_->setRunInProgress(!enabled); });
  connect(commands_.showToolTips, &QAction::toggled, toolBar_, &ToolBar::setShowTips);
  connect(optionsDialog_, &OptionsDialog::optionChanged, toolBar_, [this](Option option) {
    if (option == Option::htmlOutput) toolBar_->setHtmlFormat(options_.isOn(Option::htmlOutput));
  });
}

// The format commands work through the options dialog's controls (which
// need not be shown), so its own reactions follow as if the user had
// clicked there; the pictures are set afterwards whatever changed.
void MainWindow::storeAsText() {
  optionsDialog_->storeAsText();
  toolBar_->setHtmlFormat(false);
}

void MainWindow::storeAsHypertext() {
  optionsDialog_->storeAsHypertext();
  toolBar_->setHtmlFormat(true);
}

// The options dialog comes with its own module; the command stays enabled
// so that the run can disable it like the other option commands.
void MainWindow::showOptionsDialog() { optionsDialog_->showDialog(); }

void MainWindow::showFileTimeDialog() { fileTimeDialog_->showDialog(); }

void MainWindow::extractMessages() {
  if (running_ || !commitTypedPaths()) return;
  activateWindow();
  setFocus();
  startRun(runInputs());
}

// A run through the noting platform, counted for its summary. A run that
// ended on a failure says so last: the engine's closing line reads alike
// for runs that finished and runs that did not.
void MainWindow::startRun(const RunInputs& inputs) {
  lastInputs_ = inputs;
  tally_ = RunTally{};
  writtenFiles_.clear();
  runPlatform_.clearNotes();
  const RunResult result = RunExtraction(inputs, options_, *this, runPlatform_);
  finishRunSummary(result);
  if (endRequested_) close();
}

RunInputs MainWindow::runInputs() const {
  RunInputs inputs;
  for (const QString& name : selectedMailboxes_) inputs.selectedMailboxes.push_back(ToPath(name));
  inputs.sourceDirectory = ToPath(sourceDirectories_->path());
  if (destinationText_->text() != FromLatin1(kNoneSelected)) {
    inputs.destinationDirectory = ToPath(destinationDirectories_->path());
  }
  inputs.includeSubfolders = includeSubfolders_->isChecked();
  inputs.copyAttachments = commands_.copyAttachments->isChecked();
  inputs.attachmentDirectory = ToPath(attachmentDialog_->choice());
  static const PdfWriter pdfWriter;  // paper by the locale
  inputs.documentWriter = &pdfWriter;
  return inputs;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (running_) {
    event->ignore();
    return;
  }
  saveWindowState();
  SaveOptions(options_, store_);
  closeLongLivedWindows();
  event->accept();
}

void MainWindow::endBySignal() {
  dismissModalDialogs();
  if (running_) {
    endRequested_ = true;
    progress_->requestCancel();
    return;
  }
  close();
}

// Each modal dialog's own loop must end before the window's can.
void MainWindow::dismissModalDialogs() {
  QWidget* last = nullptr;
  while (QWidget* modal = QApplication::activeModalWidget()) {
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (dialog == nullptr || dialog == last) break;
    dialog->reject();
    last = dialog;
  }
}

// The dialogs belong to this window, so the program ends with it; they are
// closed here so that none stays on the screen while it ends.
void MainWindow::closeLongLivedWindows() {
  for (QWidget* window :
       {static_cast<QWidget*>(statusViewer_), static_cast<QWidget*>(attachmentDialog_),
        static_cast<QWidget*>(helpWindow_), static_cast<QWidget*>(progress_)}) {
    if (window != nullptr) window->hide();
  }
}

void MainWindow::showOptionError(const std::string& text) {
  prompter_.message(this, "Error", FromLatin1(text), MessageIcon::Exclamation, MessageButtons::Ok);
}

void MainWindow::showOptionsInformation(const std::string& text) {
  prompter_.message(this, "Options", FromLatin1(text), MessageIcon::Information,
                    MessageButtons::Ok);
}

}  // namespace parlune
