// What a path given as a mailbox holds, told by its content: a mailbox file
// (separator lines), a single message file (a header field first), a Maildir
// folder (cur/ and new/), or none of these. And the message files of a
// Maildir folder or of a folder of single message files, in reading order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/platform/platform.h"

namespace parlune {

enum class FirstLine {
  Separator,    // a mailbox file: it opens with a separator line
  HeaderField,  // a single message: it opens with a header field
  Other,        // anything else
  Unreadable,   // could not be opened or read
};

// True for a header field's first line: "Name:" where the name is printable
// ASCII without blanks.
bool IsHeaderFieldLine(std::string_view line);

// The kind of line `line` is, as a file's first.
FirstLine KindOfFirstLine(std::string_view line);

// The kind of the first line in `head`, a file's first bytes; a first line
// longer than `head` counts as Other.
FirstLine KindOfHead(std::string_view head);

// Reads the first line of `path` (decompressed when it is compressed). A
// file that is empty counts as Other.
FirstLine SniffFirstLine(Platform& platform, const std::string& path);

// Whether a file given as a mailbox whose first line is a header field is
// one message: an .eml file always (a body line may begin "From " there), any
// other only when no line of it is a separator line. A file that holds
// separator lines is read as the mailbox it is, its first lines a message
// without a separator of its own. Reads the whole file when its name does
// not tell.
bool IsSingleMessageFile(Platform& platform, const std::string& path);

// A folder with a cur/ or a new/ folder in it.
bool IsMaildir(Platform& platform, const std::string& path);

struct MessageFileEntry {
  std::string path;
  FileTime time;  // the file's last-written time: the date of a message without one
};

// The messages of a Maildir folder: the files of cur/ and new/ ordered by
// delivery time (the number that opens a Maildir name, else the file's
// time), then by name without the flags after ":". Empty files and what is
// not a regular file are left out. 0 or the errno of a folder that could not
// be listed.
int ListMaildirMessages(Platform& platform, const std::string& path,
                        std::vector<MessageFileEntry>& messages);

// The single message files directly in folder `path`, by name. 0 or errno.
int ListMessageFiles(Platform& platform, const std::string& path,
                     std::vector<MessageFileEntry>& messages);

}  // namespace parlune
