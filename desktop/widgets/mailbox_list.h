// filSourceFile: the mailboxes of one directory, sorted by name in any
// letter case. Which files count as mailboxes is a choice: "*.mbx" files
// (the default), Unix mailbox files ("*.mbox" and names without an
// extension, as mail clients keep them), or every file. Maildir folders are
// listed too, and with subfolders included every folder, each then walked
// for the mailboxes in it. Several entries can be selected; a click toggles
// one.
#pragma once

#include <QString>
#include <string>

#include "desktop/widgets/pattern_file_list.h"

namespace parlune {

enum class MailboxPattern { Mbx, Unix, All };

// "Mailboxes (*.mbx)", "Unix mailboxes (*.mbox, no extension)", "All files (*)".
QString MailboxPatternLabel(MailboxPattern pattern);
// The pattern alone, as a note says it: "*.mbx", "*.mbox, no extension", "*".
QString MailboxPatternText(MailboxPattern pattern);

// The stored form of a choice ("0", "1", "2") and back; an unknown text is Mbx.
std::string MailboxPatternKey(MailboxPattern pattern);
MailboxPattern MailboxPatternFromKey(const std::string& key);

class MailboxList : public PatternFileList {
 public:
  explicit MailboxList(QWidget* parent = nullptr) : PatternFileList(parent) {}

  // Both take effect at the next showDirectory.
  void setMailboxPattern(MailboxPattern pattern) { choice_ = pattern; }
  MailboxPattern mailboxPattern() const { return choice_; }
  void setIncludeSubfolders(bool include) { includeSubfolders_ = include; }
  bool includesSubfolders() const { return includeSubfolders_; }

 protected:
  QStringList listedNames(const QString& directory) const override;

 private:
  bool listsFile(const QString& name) const;

  MailboxPattern choice_ = MailboxPattern::Mbx;
  bool includeSubfolders_ = false;
};

}  // namespace parlune
