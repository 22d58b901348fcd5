// The in-memory file system. Files handed out write straight into the map
// and must not outlive the platform.
#include "support/memory_platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace parlune::test {
namespace {

// The text before the last slash: "/a/b" gives "/a", "/a" gives "" (the root key the constructor
// adds), and a path without any slash gives "" too.
std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// `path` without its "." steps: "/a/./b/." is "/a/b".
std::string WithoutDots(std::string path) {
  // Erasing two characters of a "/./" keeps its second slash, and the loop repeats, so "/a/./."
  // becomes "/a/." here and "/a" after the trailing step below.
  for (std::size_t at; (at = path.find("/./")) != std::string::npos;) path.erase(at, 2);
  if (path.ends_with("/.")) path.resize(path.size() - 2);
  return path;
}

// The names directly below `folder` among the keys of `paths`, a set or a map.
template <typename Paths>
void AddChildren(const Paths& paths, const std::string& folder, DirectoryEntry::Kind kind,
                 std::vector<DirectoryEntry>& entries) {
  const std::string prefix = folder + "/";
  // Keys that start with the prefix sort together from lower_bound on, so the walk stops at the
  // first key that does not; for the root "" the prefix is "/".
  for (auto it = paths.lower_bound(prefix); it != paths.end(); ++it) {
    // Picks the key whether the element is a map pair or a set string, so one template serves
    // files and the three name sets.
    const std::string& key = [](const auto& entry) -> const std::string& {
      if constexpr (requires { entry.first; })
        return entry.first;
      else
        return entry;
    }(*it);
    if (!key.starts_with(prefix)) break;
    const std::string name = key.substr(prefix.size());
    if (!name.empty() && name.find('/') == std::string::npos) entries.push_back({name, kind});
  }
}

// Sets the times given; a time not given stays.
void SetTimes(FileTimes& times, std::optional<FileTime> lastAccess,
              std::optional<FileTime> lastWritten) {
  if (lastAccess) times.lastAccess = *lastAccess;
  if (lastWritten) times.lastWritten = *lastWritten;
}

class MemoryInput : public InputFile {
 public:
  explicit MemoryInput(const std::string& content) : content_(content) {}

  std::ptrdiff_t read(char* buffer, std::size_t size, int& /*error*/) override {
    // position_ never passes the copy's size, so this never underflows; at the end the read
    // returns 0 and sets no error.
    const std::size_t n = std::min(size, content_.size() - position_);
    std::memcpy(buffer, content_.data() + position_, n);
    position_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::string content_;  // a copy: the file may be replaced while it is read
  std::size_t position_ = 0;
};

class MemoryOutput : public OutputFile {
 public:
  // Holds a pointer into the platform's map; std::map nodes stay put when other keys are added, so
  // the pointer stays valid while other files are created.
  explicit MemoryOutput(MemoryPlatform::File& file) : file_(&file) {}

  int write(std::string_view bytes) override {
    if (file_ == nullptr) return EBADF;
    // Appends, so a file cleared by createFile starts empty while one opened for appending grows
    // past what it held.
    file_->content.append(bytes);
    return 0;
  }

  int close() override {
    // Dropping the pointer makes every later call return EBADF; a second close still returns 0.
    file_ = nullptr;
    return 0;
  }

  int getTimes(FileTimes& times) override {
    if (file_ == nullptr) return EBADF;
    times = file_->times;
    return 0;
  }

  int setTimes(std::optional<FileTime> lastAccess, std::optional<FileTime> lastWritten) override {
    if (file_ == nullptr) return EBADF;
    SetTimes(file_->times, lastAccess, lastWritten);
    return 0;
  }

  int setReadOnly(bool readOnly) override {
    if (file_ == nullptr) return EBADF;
    file_->readOnly = readOnly;
    return 0;
  }

 private:
  MemoryPlatform::File* file_;
};

// Writes that start within the file or at its end only, as the real one is
// asked to.
class MemoryUpdatable : public UpdatableFile {
 public:
  explicit MemoryUpdatable(MemoryPlatform::File& file) : file_(&file) {}

  int writeAt(std::int64_t offset, std::string_view bytes) override {
    if (file_ == nullptr) return EBADF;
    const auto at = static_cast<std::size_t>(offset);
    // Offsets past the end are refused with EINVAL, so no gap is ever filled.
    if (offset < 0 || at > file_->content.size()) return EINVAL;
    // Overwrites up to the bytes' length and inserts what reaches past the end: "abcd" with "XYZ"
    // at 2 gives "abXYZ", and an offset equal to the size appends.
    file_->content.replace(at, std::min(bytes.size(), file_->content.size() - at), bytes);
    return 0;
  }

  int setTimes(std::optional<FileTime> lastAccess, std::optional<FileTime> lastWritten) override {
    if (file_ == nullptr) return EBADF;
    SetTimes(file_->times, lastAccess, lastWritten);
    return 0;
  }

  int setReadOnly(bool readOnly) override {
    if (file_ == nullptr) return EBADF;
    file_->readOnly = readOnly;
    return 0;
  }

  int close() override {
    file_ = nullptr;
    return 0;
  }

 private:
  MemoryPlatform::File* file_;
};

}  // namespace

void MemoryPlatform::addDirectory(const std::string& path) {
  // Walks up through ParentOf: "/a/b" inserts "/a/b" then "/a", and the loop stops before the root
  // "", which the constructor already holds.
  for (std::string dir = path; !dir.empty(); dir = ParentOf(dir)) directories.insert(dir);
}

void MemoryPlatform::addFile(const std::string& path, std::string content) {
  // Parents are added first so creatable accepts the path; an existing entry keeps its read-only
  // flag and times, and only its content is replaced.
  addDirectory(ParentOf(path));
  files[path].content = std::move(content);
}

int MemoryPlatform::creatable(const std::string& path) const {
  // Checks run in this order: a folder key or trailing slash gives EISDIR, a missing parent
  // ENOENT, an existing read-only file EACCES; "/out/" is EISDIR even when "/out" is no folder.
  if (directories.count(path) != 0 || (!path.empty() && path.back() == '/')) return EISDIR;
  if (directories.count(ParentOf(path)) == 0) return ENOENT;
  auto it = files.find(path);
  if (it != files.end() && it->second.readOnly) return EACCES;
  return 0;
}

std::unique_ptr<InputFile> MemoryPlatform::openForReading(const std::string& given, int& error) {
  // Only the reading side strips "." steps (also fileLength, getFileTimes and the folder queries);
  // creating, appending, copying and removing use the path as given.
  const std::string path = WithoutDots(given);
  auto it = files.find(path);
  if (it == files.end()) {
    error = directories.count(path) != 0 ? EISDIR : ENOENT;
    return nullptr;
  }
  return std::make_unique<MemoryInput>(it->second.content);
}

std::int64_t MemoryPlatform::fileLength(const std::string& path, int& error) {
  auto it = files.find(WithoutDots(path));
  if (it == files.end()) {
    error = ENOENT;
    return -1;
  }
  return static_cast<std::int64_t>(it->second.content.size());
}

std::unique_ptr<OutputFile> MemoryPlatform::createFile(const std::string& path, int& error) {
  error = creatable(path);
  if (error != 0) return nullptr;
  // Recorded only after creatable passed, so a refused create leaves writtenPaths alone.
  writtenPaths.push_back(path);
  File& file = files[path];
  // operator[] makes a new entry or reuses the old one; clearing truncates it while its times
  // stay.
  file.content.clear();
  return std::make_unique<MemoryOutput>(file);
}

std::unique_ptr<OutputFile> MemoryPlatform::createNewFile(const std::string& path, bool& taken,
                                                          int& error) {
  // Any existing file or folder key sets taken and gives EEXIST; past this, createFile can still
  // fail, for instance with ENOENT, leaving taken false.
  taken = files.count(path) != 0 || directories.count(path) != 0;
  if (taken) {
    error = EEXIST;
    return nullptr;
  }
  return createFile(path, error);
}

std::unique_ptr<OutputFile> MemoryPlatform::openForAppending(const std::string& path, int& error) {
  auto it = files.find(path);
  if (it == files.end()) {
    error = ENOENT;
    return nullptr;
  }
  if (it->second.readOnly) {
    error = EACCES;
    return nullptr;
  }
  writtenPaths.push_back(path);
  return std::make_unique<MemoryOutput>(it->second);
}

std::unique_ptr<UpdatableFile> MemoryPlatform::openForUpdating(const std::string& path,
                                                               OpenedFileState& state, int& error) {
  auto it = files.find(path);
  if (it == files.end()) {
    error = directories.count(path) != 0 ? EISDIR : ENOENT;
    return nullptr;
  }
  if (it->second.readOnly) {
    error = EACCES;
    return nullptr;
  }
  writtenPaths.push_back(path);
  state.length = static_cast<std::int64_t>(it->second.content.size());
  state.times = it->second.times;
  return std::make_unique<MemoryUpdatable>(it->second);
}

int MemoryPlatform::removeFile(const std::string& path) {
  // Folder keys are not touched, so removing a folder's path gives ENOENT.
  return files.erase(path) != 0 ? 0 : ENOENT;
}

int MemoryPlatform::copyFile(const std::string& source, const std::string& target) {
  auto from = files.find(source);
  if (from == files.end()) return ENOENT;
  // The source is checked first, so a missing source gives ENOENT whatever the target.
  if (int error = creatable(target)) return error;
  writtenPaths.push_back(target);
  std::string content = from->second.content;
  files[target].content = std::move(content);
  return 0;
}

namespace {

class MemoryScratch : public ScratchFile {
 public:
  // Scratch content lives only in this object, never in files, so it is neither listed nor added
  // to writtenPaths.
  int append(std::string_view bytes) override {
    content_ += bytes;
    return 0;
  }
  std::ptrdiff_t readAt(std::uint64_t offset, char* buffer, std::size_t size, int&) override {
    if (offset >= content_.size()) return 0;
    // std::string::copy returns how many bytes it copied, fewer than size near the end; an offset
    // at or past the end reads 0.
    return static_cast<std::ptrdiff_t>(
        content_.copy(buffer, size, static_cast<std::size_t>(offset)));
  }

 private:
  std::string content_;
};

}  // namespace

std::unique_ptr<ScratchFile> MemoryPlatform::createScratchFile(const std::string& directory,
                                                               int& error) {
  std::string folder = directory;
  // One trailing slash is dropped so "/tmp/" matches the key "/tmp", and "/" becomes the root "".
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  if (directories.count(folder) == 0) {
    error = ENOENT;
    return nullptr;
  }
  return std::make_unique<MemoryScratch>();
}

int MemoryPlatform::makeDirectory(const std::string& path) {
  if (directories.count(path) != 0 || files.count(path) != 0) return EEXIST;
  // Unlike addDirectory, only one level is made: the parent must already exist.
  if (directories.count(ParentOf(path)) == 0) return ENOENT;
  directories.insert(path);
  return 0;
}

bool MemoryPlatform::entryExists(const std::string& directory, const std::string& name) {
  // The two are joined as they stand, so the folder needs its trailing slash: "/out/" and "a" give
  // "/out/a".
  const std::string path = directory + name;
  return files.count(path) != 0 || directories.count(path) != 0;
}

bool MemoryPlatform::isRegularFile(const std::string& path) {
  return files.count(WithoutDots(path)) != 0;
}

bool MemoryPlatform::isDirectory(const std::string& path) {
  return directories.count(WithoutDots(path)) != 0;
}

int MemoryPlatform::listDirectory(const std::string& given, std::vector<DirectoryEntry>& entries) {
  entries.clear();
  const std::string path = WithoutDots(given);
  if (directories.count(path) == 0) return files.count(path) != 0 ? ENOTDIR : ENOENT;
  // Entries come grouped by kind, files first, then folders, links and others, each group in key
  // order.
  AddChildren(files, path, DirectoryEntry::Kind::File, entries);
  AddChildren(directories, path, DirectoryEntry::Kind::Directory, entries);
  AddChildren(links, path, DirectoryEntry::Kind::Link, entries);
  AddChildren(others, path, DirectoryEntry::Kind::Other, entries);
  return 0;
}

int MemoryPlatform::setReadOnly(const std::string& path, bool readOnly) {
  auto it = files.find(path);
  if (it == files.end()) return ENOENT;
  it->second.readOnly = readOnly;
  return 0;
}

bool MemoryPlatform::isReadOnly(const std::string& path) {
  auto it = files.find(path);
  return it != files.end() && it->second.readOnly;
}

int MemoryPlatform::getFileTimes(const std::string& path, FileTimes& times) {
  auto it = files.find(WithoutDots(path));
  if (it == files.end()) return ENOENT;
  times = it->second.times;
  return 0;
}

int MemoryPlatform::setFileTimes(const std::string& path, std::optional<FileTime> lastAccess,
                                 std::optional<FileTime> lastWritten) {
  auto it = files.find(path);
  if (it == files.end()) return ENOENT;
  SetTimes(it->second.times, lastAccess, lastWritten);
  return 0;
}

int MemoryPlatform::checkOpenForWriting(const std::string& path) {
  auto it = files.find(path);
  // Writing is refused with EISDIR for a folder, ENOENT for an unknown path and EACCES for a
  // read-only file.
  if (it == files.end()) return directories.count(path) != 0 ? EISDIR : ENOENT;
  return it->second.readOnly ? EACCES : 0;
}

}  // namespace parlune::test
