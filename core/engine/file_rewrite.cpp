// The file is read through the platform and written through createFile,
// whose file stands at the path only once it is closed; times and the
// attribute are set on the new file before that, so a file with the new
// content never stands there with the wrong date.
#include "core/engine/file_rewrite.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace parlune {
namespace {

int ReadWholeFile(Platform& platform, const std::string& path, std::string& content) {
  int error = 0;
  auto file = platform.openForReading(path, error);
  if (!file) return error != 0 ? error : EIO;
  std::array<char, 65536> buffer{};
  for (;;) {
    std::ptrdiff_t got = file->read(buffer.data(), buffer.size(), error);
    if (got < 0) return error != 0 ? error : EIO;
    if (got == 0) return 0;
    content.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

}  // namespace

int RewriteFile(Platform& platform, const std::string& path,
                const std::function<void(std::string& content)>& edit, const RewrittenFileEnd& end,
                std::int64_t* newSize) {
  // The times first: reading the file may move its last-access time.
  FileTimes times;
  bool timesKnown = false;
  if (end.time) {
    times = {*end.time, *end.time};
    timesKnown = true;
  } else {
    timesKnown = platform.getFileTimes(path, times) == 0;
  }
  const bool endsReadOnly = end.readOnly.value_or(platform.isReadOnly(path));
  std::string content;
  if (int error = ReadWholeFile(platform, path, content); error != 0) return error;
  edit(content);
  int error = 0;
  auto file = platform.createFile(path, error);
  if (!file) return error != 0 ? error : EIO;
  if (error = file->write(content); error != 0) return error;
  if (timesKnown) {
    if (error = file->setTimes(times.lastAccess, times.lastWritten); error != 0) return error;
  }
  if (endsReadOnly) {
    if (error = file->setReadOnly(true); error != 0) return error;
  }
  if (error = file->close(); error != 0) return error;
  if (newSize != nullptr) *newSize = static_cast<std::int64_t>(content.size());
  return 0;
}

}  // namespace parlune
