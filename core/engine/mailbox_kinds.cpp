// Telling mailboxes by content, and listing folders of message files.
#include "core/engine/mailbox_kinds.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <tuple>

#include "core/base/text.h"
#include "core/engine/compressed_input.h"
#include "core/engine/mailbox_source.h"
#include "core/engine/unix_separator.h"
#include "core/platform/line_reader.h"

namespace parlune {
namespace {

std::string Join(const std::string& directory, const std::string& name) {
  // Avoids a doubled slash: "box/" and "box" both join with "cur" to give "box/cur".
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

FileTime LastWritten(Platform& platform, const std::string& path) {
  FileTimes times;
  // A failed time lookup yields a value-initialised FileTime instead of an error. The file is
  // still listed.
  if (platform.getFileTimes(path, times) != 0) return {};
  return times.lastWritten;
}

// A message file worth reading: a regular file (not a link) with bytes in it.
bool IsNonEmptyFile(Platform& platform, const DirectoryEntry& entry, const std::string& path) {
  // Links and other kinds are rejected before any length is asked for. A length that is not
  // positive leaves the file out.
  if (entry.kind != DirectoryEntry::Kind::File) return false;
  int error = 0;
  return platform.fileLength(path, error) > 0;
}

// The delivery time a Maildir name opens with ("1700000000.M1P2.host:2,S").
std::optional<std::int64_t> DeliverySeconds(std::string_view name) {
  std::size_t digits = 0;
  // At most 18 digits, so the value fits in int64 (10^18 is below its maximum). "1700000000.M1P2"
  // gives 10 digits followed by '.', and so 1700000000.
  while (digits < name.size() && digits < 18 && name[digits] >= '0' && name[digits] <= '9')
    ++digits;
  // Returns nothing for a name with no leading digits, one that is only digits, or digits not
  // followed by '.'. The caller then uses the file's time.
  if (digits == 0 || digits >= name.size() || name[digits] != '.') return std::nullopt;
  std::int64_t seconds = 0;
  for (std::size_t i = 0; i < digits; ++i) seconds = seconds * 10 + (name[i] - '0');
  return seconds;
}

// "123.x:2,S" becomes "123.x". With no colon, find gives npos and the whole name is kept.
std::string_view WithoutFlags(std::string_view name) { return name.substr(0, name.find(':')); }

struct MaildirMessage {
  std::int64_t delivered;
  std::string name;
  MessageFileEntry entry;
};

}  // namespace

bool IsHeaderFieldLine(std::string_view line) {
  std::size_t colon = line.find(':');
  // A colon at position 0 means an empty field name, and a line with no colon is no header.
  if (colon == 0 || colon == std::string_view::npos) return false;
  // Every character of the name must be above space and below 127, which excludes blanks, control
  // characters and non-ASCII bytes.
  return std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon),
                     [](char c) { return c > ' ' && c < 127; });
}

FirstLine KindOfFirstLine(std::string_view line) {
  if (IsSeparatorLine(line) || IsUnixSeparatorLine(line)) return FirstLine::Separator;
  if (IsHeaderFieldLine(line)) return FirstLine::HeaderField;
  return FirstLine::Other;
}

FirstLine KindOfHead(std::string_view head) {
  std::size_t end = head.find_first_of("\r\n");
  // A head without a line end gives Other, so an empty file or a first line longer than the head
  // counts as Other.
  if (end == std::string_view::npos) return FirstLine::Other;
  return KindOfFirstLine(head.substr(0, end));
}

FirstLine SniffFirstLine(Platform& platform, const std::string& path) {
  int error = 0;
  std::string head;
  if (!OpenMailboxInput(platform, path, error, &head)) return FirstLine::Unreadable;
  return KindOfHead(head);
}

bool IsSingleMessageFile(Platform& platform, const std::string& path) {
  // When there is no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is the
  // name.
  const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
  // The name must be longer than 4 so that a bare ".eml" does not count. The tail is lower-cased
  // in ASCII so that ".EML" matches too.
  if (name.size() > 4) {
    std::string tail(name.substr(name.size() - 4));
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    if (tail == ".eml") return true;
  }
  int error = 0;
  auto file = OpenMailboxInput(platform, path, error);
  if (!file) return false;  // the mailbox reading reports the failure
  LineReader reader(std::move(file), 1 << 16);
  std::string_view line;
  while (reader.nextLine(line))
    if (IsSeparatorLine(line) || IsUnixSeparatorLine(line)) return false;
  // A read that failed before the end also returns false, so the file is not taken as a single
  // message.
  return reader.error() == 0;
}

bool IsMaildir(Platform& platform, const std::string& path) {
  return platform.isDirectory(Join(path, "cur")) || platform.isDirectory(Join(path, "new"));
}

int ListMaildirMessages(Platform& platform, const std::string& path,
                        std::vector<MessageFileEntry>& messages) {
  messages.clear();
  std::vector<MaildirMessage> found;
  // A missing cur/ or new/ is passed over. A listing error returns at once with `messages` left
  // empty.
  for (const char* part : {"cur", "new"}) {
    const std::string folder = Join(path, part);
    if (!platform.isDirectory(folder)) continue;
    std::vector<DirectoryEntry> entries;
    if (int error = platform.listDirectory(folder, entries)) return error;
    for (const DirectoryEntry& entry : entries) {
      std::string file = Join(folder, entry.name);
      // Names starting with a dot are left out along with empty and non-regular files.
      if (entry.name.starts_with('.') || !IsNonEmptyFile(platform, entry, file)) continue;
      FileTime time = LastWritten(platform, file);
      std::int64_t delivered = DeliverySeconds(entry.name).value_or(time.seconds);
      found.push_back({delivered, entry.name, {std::move(file), time}});
    }
  }
  // Ties on delivery time fall to the name without flags and then to the full name, so the order
  // is total and does not depend on listing order.
  std::sort(found.begin(), found.end(), [](const MaildirMessage& a, const MaildirMessage& b) {
    return std::forward_as_tuple(a.delivered, WithoutFlags(a.name), a.name) <
           std::forward_as_tuple(b.delivered, WithoutFlags(b.name), b.name);
  });
  for (MaildirMessage& message : found) messages.push_back(std::move(message.entry));
  return 0;
}

int ListMessageFiles(Platform& platform, const std::string& path,
                     std::vector<MessageFileEntry>& messages) {
  messages.clear();
  std::vector<DirectoryEntry> entries;
  if (int error = platform.listDirectory(path, entries)) return error;
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  for (const DirectoryEntry& entry : entries) {
    std::string file = Join(path, entry.name);
    if (!IsNonEmptyFile(platform, entry, file)) continue;
    // Only files whose first line is a header field are kept; mailbox files, other files and
    // unreadable ones are passed over.
    if (SniffFirstLine(platform, file) != FirstLine::HeaderField) continue;
    messages.push_back({file, LastWritten(platform, file)});
  }
  return 0;
}

}  // namespace parlune
