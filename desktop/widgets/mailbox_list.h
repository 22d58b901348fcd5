// filSourceFile: the mailbox files of one directory, matched by "*.mbx" in
// any letter case and sorted by name. Several entries can be selected; a
// click toggles one.
#pragma once

#include "desktop/widgets/pattern_file_list.h"

namespace parlune {

class MailboxList : public PatternFileList {
 public:
  explicit MailboxList(QWidget* parent = nullptr) : PatternFileList(parent) {
    setPattern(QStringLiteral("*.mbx"));
  }
};

}  // namespace parlune
