// frmSpecifyAttachmentDirectory: a drive list and a directory list to pick
// the directory attachments are copied from; opening a directory makes it the
// choice, OK hands it to the main window, Cancel goes back to the directories
// named in the messages.
#include "desktop/dialogs/attachment_directory_dialog.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

#include "desktop/widgets/directory_list.h"
#include "desktop/widgets/drive_list.h"
#include "desktop/widgets/prompter.h"
#include "desktop/widgets/twips.h"

namespace parlune {
namespace {

const QString kNote = QStringLiteral(
    "Normally the messages themselves contain the directory and filename of their attachments.  "
    "If you have MOVED the attachments to a directory OTHER than the one the attachments were "
    "originally saved to, specify the directory by double clicking on it in the box to the left "
    "of this note.");

// Looks the field up by the object name set in BuildChoicePanel. A different name there makes this
// null, and choice() and resetChoice() dereference it.
QLineEdit* ChoiceField(const QDialog* dialog) {
  return dialog->findChild<QLineEdit*>("txtAttachmentDirectory");
}

// The cursor is put back at 0 so a long path shows its start rather than its end.
void ShowChoice(QLineEdit* field, const QString& text) {
  field->setText(text);
  field->setCursorPosition(0);
}

// Closing through the window frame and Esc both count as Cancel.
class CancelOnClose : public QObject {
 public:
  // The dialog parents the filter, so the filter is destroyed with the dialog.
  CancelOnClose(QDialog* dialog, QPushButton* cancel) : QObject(dialog), cancel_(cancel) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Events reaching a hidden dialog pass through untouched, so Cancel is not clicked again for
    // them.
    if (!static_cast<QWidget*>(watched)->isVisible()) return false;
    const bool escape = event->type() == QEvent::KeyPress &&
                        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    if (event->type() != QEvent::Close && !escape) return false;
    cancel_->click();
    // Accepting the event keeps the close from being refused once Cancel has run.
    event->accept();
    return escape;  // a close goes on and hides the already hidden dialog
  }

 private:
  QPushButton* cancel_;
};

QWidget* BuildChooser(QDialog* dialog) {
  auto* chooser = new QWidget(dialog);
  auto* drives = new DriveList(chooser);
  drives->setObjectName("drvAttachment");
  auto* directories = new DirectoryList(chooser);
  directories->setObjectName("dirAttachmentdirectory");
  LinkDriveToDirectory(*drives, *directories);
  auto* column = new QVBoxLayout(chooser);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(drives);
  column->addWidget(directories, 1);
  // Opening a directory writes its path into the choice field. Using the dialog as context ends
  // the connection when the dialog is destroyed.
  QObject::connect(directories, &DirectoryList::pathChanged, dialog,
                   [dialog](const QString& path) { ShowChoice(ChoiceField(dialog), path); });
  return chooser;
}

QWidget* BuildChoicePanel(QDialog* dialog) {
  auto* panel = new QWidget(dialog);
  auto* label = new QLabel("Selected Attachment Directory :", panel);
  auto* field = new QLineEdit(panel);
  field->setObjectName("txtAttachmentDirectory");
  // Read-only, so only the directory list or resetChoice changes the choice.
  field->setReadOnly(true);
  auto* noteFrame = new QGroupBox("Note", panel);
  auto* note = new QLabel(kNote, noteFrame);
  note->setObjectName("lblNote");
  note->setWordWrap(true);
  note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  (new QVBoxLayout(noteFrame))->addWidget(note);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(label);
  column->addWidget(field);
  column->addSpacing(Twips(dialog, 120));
  column->addWidget(noteFrame, 1);
  return panel;
}

}  // namespace

AttachmentDirectoryDialog::AttachmentDirectoryDialog(Prompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("frmSpecifyAttachmentDirectory");
  setWindowTitle("Specify Directory where Attachments are Stored");
  setFixedSize(Twips(this, 7215), Twips(this, 4680));

  auto* cancel = new QPushButton("&Cancel", this);
  cancel->setObjectName("cmdCancel");
  auto* ok = new QPushButton("&OK", this);
  ok->setObjectName("cmdOK");
  for (QPushButton* button : {cancel, ok}) {
    // With auto-default off and no default button, a focused button is not pressed by Enter.
    button->setAutoDefault(false);
    button->setMinimumWidth(Twips(this, 1215));
  }

  auto* grid = new QGridLayout(this);
  grid->setHorizontalSpacing(Twips(this, 180));
  grid->addWidget(BuildChooser(this), 0, 0);
  grid->addWidget(BuildChoicePanel(this), 0, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  auto* foot = new QHBoxLayout;
  foot->addStretch();
  foot->addWidget(cancel);
  foot->addWidget(ok);
  foot->addStretch();
  grid->addLayout(foot, 1, 0, 1, 2);
  // Needs the field that BuildChoicePanel created above; calling it earlier would find no field.
  resetChoice();

  // Any text other than the placeholder counts as a choice, which is emitted before hiding.
  // Otherwise the dialog beeps, shows the message and stays open. The prompter is captured by
  // reference, so it must outlive the dialog.
  connect(ok, &QPushButton::clicked, this, [this, &prompter] {
    if (choice() != kNoDirectoryChosen) {
      emit directoryChosen(choice());
      hide();
      return;
    }
    prompter.beep();
    prompter.message(this, "Error",
                     "You must specify an attachment directory\r\n"
                     "or click Cancel to use the one specified in messages.",
                     MessageIcon::Exclamation, MessageButtons::Ok);
  });
  connect(cancel, &QPushButton::clicked, this, [this] {
    // The choice is reset before the signal, so receivers reading choice() already see the
    // placeholder.
    resetChoice();
    emit choiceCancelled();
    hide();
  });
  installEventFilter(new CancelOnClose(this, cancel));

  // Centred once, at construction. Later showings keep wherever the user moved the dialog.
  if (const QScreen* screen = this->screen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

QString AttachmentDirectoryDialog::choice() const { return ChoiceField(this)->text(); }

void AttachmentDirectoryDialog::resetChoice() { ShowChoice(ChoiceField(this), kNoDirectoryChosen); }

// Modeless: returns at once, and the result arrives through the signals.
void AttachmentDirectoryDialog::showDialog() {
  show();
  raise();
  activateWindow();
}

}  // namespace parlune
