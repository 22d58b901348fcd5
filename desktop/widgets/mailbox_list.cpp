// The list reads the folder's entries once and keeps those the choice takes:
// files by name, folders by what they hold (a Maildir has cur/ or new/).
#include "desktop/widgets/mailbox_list.h"

#include <QDir>
#include <QFileInfo>

namespace parlune {
namespace {

bool IsMaildir(const QString& path) {
  const QDir folder(path);
  return QFileInfo(folder.filePath(QStringLiteral("cur"))).isDir() ||
         QFileInfo(folder.filePath(QStringLiteral("new"))).isDir();
}

}  // namespace

QString MailboxPatternLabel(MailboxPattern pattern) {
  switch (pattern) {
    case MailboxPattern::Unix:
      return QStringLiteral("Unix mailboxes (*.mbox, no extension)");
    case MailboxPattern::All:
      return QStringLiteral("All files (*)");
    case MailboxPattern::Mbx:
      break;
  }
  return QStringLiteral("Mailboxes (*.mbx)");
}

QString MailboxPatternText(MailboxPattern pattern) {
  const QString label = MailboxPatternLabel(pattern);
  const auto open = label.indexOf('(');
  return label.mid(open + 1, label.size() - open - 2);
}

std::string MailboxPatternKey(MailboxPattern pattern) {
  return std::to_string(static_cast<int>(pattern));
}

MailboxPattern MailboxPatternFromKey(const std::string& key) {
  if (key == "1") return MailboxPattern::Unix;
  if (key == "2") return MailboxPattern::All;
  return MailboxPattern::Mbx;
}

bool MailboxList::listsFile(const QString& name) const {
  switch (choice_) {
    case MailboxPattern::All:
      return true;
    case MailboxPattern::Unix:
      // Hidden files are not listed at all, so a "." here opens an extension.
      return !name.contains('.') || name.endsWith(QStringLiteral(".mbox"), Qt::CaseInsensitive);
    case MailboxPattern::Mbx:
      break;
  }
  return name.endsWith(QStringLiteral(".mbx"), Qt::CaseInsensitive);
}

QStringList MailboxList::listedNames(const QString& directory) const {
  const QDir folder(directory);
  QStringList names;
  const QFileInfoList entries = folder.entryInfoList(
      QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& entry : entries) {
    const bool listed = entry.isDir() ? includeSubfolders_ || IsMaildir(entry.filePath())
                                      : listsFile(entry.fileName());
    if (listed) names.append(entry.fileName());
  }
  return names;
}

}  // namespace parlune
