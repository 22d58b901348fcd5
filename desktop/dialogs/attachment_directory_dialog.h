// frmSpecifyAttachmentDirectory: the directory attachments are taken from
// instead of the ones named in the messages.
#pragma once

#include <QDialog>
#include <QString>

namespace parlune {

class Prompter;

inline const QString kNoDirectoryChosen = QStringLiteral("(none selected)");

class AttachmentDirectoryDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AttachmentDirectoryDialog(Prompter& prompter, QWidget* parent = nullptr);

  // The chosen directory, or "(none selected)".
  QString choice() const;
  // Back to "(none selected)" (copying switched off).
  void resetChoice();
  // Makes the dialog visible and gives it the focus.
  void showDialog();

 signals:
  // OK with a directory chosen.
  void directoryChosen(const QString& path);
  // Cancel: the choice went back to "(none selected)".
  void choiceCancelled();
};

}  // namespace parlune
