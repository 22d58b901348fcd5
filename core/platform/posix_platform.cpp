// The real platform: POSIX system calls on the file system's own paths.
//
// Files are only ever opened as regular files. Every open uses O_NONBLOCK so
// that a FIFO at the path cannot hang the program; the file type is checked
// on the open descriptor and anything but a regular file is refused: with
// EISDIR for a directory and ENODEV for any other kind (a device, a FIFO, a
// socket). Files are created and appended to without following a symbolic
// link at the path (the kernel's ELOOP is passed on as it is).
//
// A created file is written unnamed and named only when it is closed, so
// that a program ended at any moment (a signal, a crash) leaves no
// incomplete file under a final name: an unnamed temporary file (O_TMPFILE)
// is linked under its name, or, where the file system has no such files, a
// file under a hidden temporary name is renamed. A new file's name is free
// when the link (or the rename that never replaces) succeeds.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/platform/platform.h"

namespace parlune {
namespace {

// What a folder entry is, without following a symbolic link; asked of the
// entry itself when the file system does not say.
DirectoryEntry::Kind EntryKind(int dirFd, const dirent* entry) {
  unsigned char type = entry->d_type;
  if (type == DT_UNKNOWN) {
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      return DirectoryEntry::Kind::Other;
    if (S_ISREG(st.st_mode))
      type = DT_REG;
    else if (S_ISDIR(st.st_mode))
      type = DT_DIR;
    else if (S_ISLNK(st.st_mode))
      type = DT_LNK;
  }
  switch (type) {
    case DT_REG:
      return DirectoryEntry::Kind::File;
    case DT_DIR:
      return DirectoryEntry::Kind::Directory;
    case DT_LNK:
      return DirectoryEntry::Kind::Link;
    default:
      return DirectoryEntry::Kind::Other;
  }
}

class PosixInputFile : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  ~PosixInputFile() override { ::close(fd_); }

  std::ptrdiff_t read(char* buffer, std::size_t size, int& error) override {
    for (;;) {
      ssize_t count = ::read(fd_, buffer, size);
      if (count >= 0) return count;
      if (errno != EINTR) {
        error = errno;
        return -1;
      }
    }
  }

 private:
  int fd_;
};

FileTime ToFileTime(const timespec& t) { return {t.tv_sec, t.tv_nsec}; }

// A time left out becomes UTIME_OMIT: utimensat leaves that time alone.
timespec ToTimespec(const std::optional<FileTime>& t) {
  timespec result{};
  if (!t) {
    result.tv_nsec = UTIME_OMIT;
    return result;
  }
  result.tv_sec = static_cast<time_t>(t->seconds);
  result.tv_nsec = static_cast<long>(t->nanoseconds);
  return result;
}

// The read-only attribute: every write bit off, or the owner's back on.
mode_t WithAttribute(mode_t mode, bool readOnly) {
  mode &= 07777;
  return readOnly ? (mode & ~mode_t{0222}) : (mode | S_IWUSR);
}

// How a file still unnamed is to be given its name when it is closed.
enum class Naming {
  Named,      // it stands at its path already
  New,        // it takes a free name: an entry of that name makes it fail (EEXIST)
  Replacing,  // it replaces a regular file of that name
};

// 0 when `path` may be replaced by a new file: nothing stands there or a
// regular file does; else what opening it without following a link said.
int ReplaceableError(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISREG(st.st_mode)) return 0;
  if (S_ISLNK(st.st_mode)) return ELOOP;
  return S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// A hidden name in `path`'s directory that no other file has: the process
// and a count tell them apart.
std::string HiddenTemporaryName(const std::string& path) {
  static std::atomic<unsigned long> count{0};
  return DirectoryOf(path) + ".parlune-" + std::to_string(::getpid()) + "-" +
         std::to_string(count.fetch_add(1)) + ".tmp";
}

// Linking an unnamed file: by its descriptor where the process may
// (AT_EMPTY_PATH needs a capability), else through /proc.
int LinkDescriptor(int fd, const std::string& path) {
  static std::atomic<bool> emptyPathRefused{false};
  if (!emptyPathRefused.load()) {
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return errno;
    // ENOENT without the capability, or a missing directory: /proc tells.
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0)
    return errno;
  emptyPathRefused.store(true);
  return 0;
}

// A hidden temporary file takes a free name: a rename that never replaces,
// or where the file system lacks it, a link and the removal of the hidden name.
int RenameToFreeName(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

class PosixOutputFile : public OutputFile {
 public:
  // `mode` is the file's mode when the opener knows it, so that changing the
  // attribute needs no fstat. A file still unnamed gets `path` when closed;
  // `hiddenPath` is the temporary name it has meanwhile (none: unnamed).
  explicit PosixOutputFile(int fd, std::optional<mode_t> mode = std::nullopt,
                           Naming naming = Naming::Named, std::string path = {},
                           std::string hiddenPath = {})
      : fd_(fd),
        mode_(mode),
        naming_(naming),
        path_(std::move(path)),
        hiddenPath_(std::move(hiddenPath)) {}
  ~PosixOutputFile() override {
    if (fd_ < 0) return;
    ::close(fd_);
    if (naming_ != Naming::Named && !hiddenPath_.empty()) ::unlink(hiddenPath_.c_str());
  }

  int write(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t count = ::write(fd_, bytes.data(), bytes.size());
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return errno;
      if (count == 0) return EIO;  // no progress: never loop for ever
      bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return 0;
  }

  int close() override {
    if (fd_ < 0) return 0;
    if (naming_ != Naming::Named) {
      if (int error = giveName(); error != 0) return error;
      naming_ = Naming::Named;
    }
    // Linux releases the descriptor even when close fails: never close twice.
    int result = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    return result;
  }

  bool named() const override { return naming_ == Naming::Named; }

  int retarget(const std::string& path) override {
    if (naming_ == Naming::Named) return EINVAL;
    path_ = path;
    return 0;
  }

  int getTimes(FileTimes& times) override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return errno;
    times.lastAccess = ToFileTime(st.st_atim);
    times.lastWritten = ToFileTime(st.st_mtim);
    return 0;
  }

  int setTimes(std::optional<FileTime> lastAccess, std::optional<FileTime> lastWritten) override {
    const timespec values[2] = {ToTimespec(lastAccess), ToTimespec(lastWritten)};
    return ::futimens(fd_, values) == 0 ? 0 : errno;
  }

  int setReadOnly(bool readOnly) override {
    if (!mode_) {
      struct stat st {};
      if (::fstat(fd_, &st) != 0) return errno;
      mode_ = st.st_mode;
    }
    const mode_t mode = WithAttribute(*mode_, readOnly);
    if (::fchmod(fd_, mode) != 0) return errno;
    mode_ = mode;
    return 0;
  }

 private:
  // The file is complete: it appears under its name in one step.
  int giveName() {
    if (naming_ == Naming::Replacing) {
      if (int error = ReplaceableError(path_); error != 0) return error;
      if (hiddenPath_.empty()) {
        // Linked under a hidden name first, then renamed over the old file.
        int error = LinkDescriptor(fd_, path_);
        if (error != EEXIST) return error;
        hiddenPath_ = HiddenTemporaryName(path_);
        if ((error = LinkDescriptor(fd_, hiddenPath_)) != 0) {
          hiddenPath_.clear();
          return error;
        }
      }
      if (::rename(hiddenPath_.c_str(), path_.c_str()) != 0) return errno;
      return 0;
    }
    if (hiddenPath_.empty()) return LinkDescriptor(fd_, path_);
    return RenameToFreeName(hiddenPath_, path_);
  }

  int fd_;
  std::optional<mode_t> mode_;
  Naming naming_;
  std::string path_;
  std::string hiddenPath_;
};

// 0 when `fd` is a regular file, else the errno that refuses it. `st`
// receives what fstat said.
int NotRegularError(int fd, struct stat& st) {
  if (::fstat(fd, &st) != 0) return errno;
  if (S_ISREG(st.st_mode)) return 0;
  return S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
}

// Opens `path` and keeps it only when it is a regular file; -1 with `error`
// set otherwise. `st` receives what the open file is.
int OpenRegularFile(const std::string& path, int flags, int& error, struct stat& st) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  error = NotRegularError(fd, st);
  if (error != 0) {
    ::close(fd);
    return -1;
  }
  // A regular file ignores O_NONBLOCK, so it stays set.
  return fd;
}

// As above; `mode` receives the file's mode when it is given.
int OpenRegularFile(const std::string& path, int flags, int& error,
                    std::optional<mode_t>* mode = nullptr) {
  struct stat st {};
  int fd = OpenRegularFile(path, flags, error, st);
  if (fd >= 0 && mode != nullptr) *mode = st.st_mode;
  return fd;
}

// A file written in place: one pwrite for the bytes (more only when the
// system writes fewer), times and attribute set on the descriptor.
class PosixUpdatableFile : public UpdatableFile {
 public:
  PosixUpdatableFile(int fd, mode_t mode) : fd_(fd), mode_(mode) {}
  ~PosixUpdatableFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  int writeAt(std::int64_t offset, std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t count = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return errno;
      if (count == 0) return EIO;  // no progress: never loop for ever
      bytes.remove_prefix(static_cast<std::size_t>(count));
      offset += count;
    }
    return 0;
  }

  int setTimes(std::optional<FileTime> lastAccess, std::optional<FileTime> lastWritten) override {
    const timespec values[2] = {ToTimespec(lastAccess), ToTimespec(lastWritten)};
    return ::futimens(fd_, values) == 0 ? 0 : errno;
  }

  int setReadOnly(bool readOnly) override {
    const mode_t mode = WithAttribute(mode_, readOnly);
    if (::fchmod(fd_, mode) != 0) return errno;
    mode_ = mode;
    return 0;
  }

  int close() override {
    if (fd_ < 0) return 0;
    // Linux releases the descriptor even when close fails: never close twice.
    int result = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
  mode_t mode_;
};

// True when `path` is the file open as `fd` (the same inode; a symbolic
// link there is not followed).
bool IsSameFile(int fd, const std::string& path) {
  struct stat open {};
  struct stat named {};
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_NOFOLLOW;

// The effective user does not change while the program runs: asked once,
// not once per dated file.
bool RunsAsRoot() {
  static const bool root = ::geteuid() == 0;
  return root;
}

// Copies everything from `in` to `out` in large blocks; 0 or errno.
int CopyBytes(InputFile& in, OutputFile& out) {
  std::vector<char> block(1 << 20);
  for (;;) {
    int error = 0;
    std::ptrdiff_t count = in.read(block.data(), block.size(), error);
    if (count <= 0) return count == 0 ? 0 : error;
    error = out.write(std::string_view(block.data(), static_cast<std::size_t>(count)));
    if (error != 0) return error;
  }
}

// A file in `path`'s directory that is not yet `path`: an unnamed one, or
// one under a hidden name (set in `hiddenPath`) where the file system has
// no unnamed files or `hiddenOnly` asks for it. -1 with `error` set.
int CreateUnnamedFile(const std::string& path, bool hiddenOnly, std::string& hiddenPath,
                      int& error) {
  if (!hiddenOnly) {
    int fd = ::open(DirectoryOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    // Unsupported by the file system (EOPNOTSUPP) or the kernel (EISDIR, EINVAL).
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      error = errno;
      return -1;
    }
  }
  for (;;) {
    hiddenPath = HiddenTemporaryName(path);
    int fd = ::open(hiddenPath.c_str(), kCreateFlags | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      error = errno;
      hiddenPath.clear();
      return -1;
    }
  }
}

// A scratch file: unnamed where the file system allows, else created under
// a hidden name that is removed at once. Appends go to the end; reads give
// back any stretch of it.
class PosixScratchFile : public ScratchFile {
 public:
  explicit PosixScratchFile(int fd) : fd_(fd) {}
  ~PosixScratchFile() override { ::close(fd_); }
  PosixScratchFile(const PosixScratchFile&) = delete;
  PosixScratchFile& operator=(const PosixScratchFile&) = delete;

  int append(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(size_));
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      size_ += static_cast<std::uint64_t>(n);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
  }

  std::ptrdiff_t readAt(std::uint64_t offset, char* buffer, std::size_t size, int& error) override {
    for (;;) {
      const ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
      if (n >= 0) return n;
      if (errno != EINTR) {
        error = errno;
        return -1;
      }
    }
  }

 private:
  int fd_;
  std::uint64_t size_ = 0;
};

std::unique_ptr<ScratchFile> CreateScratchFile(const std::string& directory, bool hiddenOnly,
                                               int& error) {
  std::string hiddenPath;
  const std::string inDirectory = directory.empty() ? std::string("./") : directory + "x";
  int fd = -1;
  if (!hiddenOnly) {
    fd = ::open(DirectoryOf(inDirectory).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      error = errno;
      return nullptr;
    }
  }
  while (fd < 0) {
    hiddenPath = HiddenTemporaryName(inDirectory);
    fd = ::open(hiddenPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) {
      error = errno;
      return nullptr;
    }
  }
  if (!hiddenPath.empty()) ::unlink(hiddenPath.c_str());
  return std::make_unique<PosixScratchFile>(fd);
}

class PosixPlatform : public Platform {
 public:
  explicit PosixPlatform(UnnamedFiles unnamed = UnnamedFiles::Best)
      : hiddenOnly_(unnamed == UnnamedFiles::HiddenName) {}

  std::unique_ptr<InputFile> openForReading(const std::string& path, int& error) override {
    int fd = OpenRegularFile(path, O_RDONLY, error);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixInputFile>(fd);
  }

  std::int64_t fileLength(const std::string& path, int& error) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return st.st_size;
    error = errno;
    return -1;
  }

  // The file replaces what stands at `path` only when it is closed; what
  // could not be replaced is refused at once as well.
  std::unique_ptr<OutputFile> createFile(const std::string& path, int& error) override {
    error = ReplaceableError(path);
    if (error != 0) return nullptr;
    std::string hiddenPath;
    int fd = CreateUnnamedFile(path, hiddenOnly_, hiddenPath, error);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixOutputFile>(fd, std::nullopt, Naming::Replacing, path,
                                             std::move(hiddenPath));
  }

  // lstat: whatever stands there, a symbolic link included, takes the name;
  // the link when the file is closed is the final test.
  std::unique_ptr<OutputFile> createNewFile(const std::string& path, bool& taken,
                                            int& error) override {
    struct stat st {};
    taken = ::lstat(path.c_str(), &st) == 0;
    if (taken || errno != ENOENT) {
      error = taken ? EEXIST : errno;
      return nullptr;
    }
    std::string hiddenPath;
    int fd = CreateUnnamedFile(path, hiddenOnly_, hiddenPath, error);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixOutputFile>(fd, NewFileMode(path, fd), Naming::New, path,
                                             std::move(hiddenPath));
  }

  std::unique_ptr<OutputFile> openForAppending(const std::string& path, int& error) override {
    std::optional<mode_t> mode;
    int fd = OpenRegularFile(path, O_WRONLY | O_APPEND | O_NOFOLLOW, error, &mode);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixOutputFile>(fd, mode);
  }

  std::unique_ptr<ScratchFile> createScratchFile(const std::string& directory,
                                                 int& error) override {
    return CreateScratchFile(directory, hiddenOnly_, error);
  }

  std::unique_ptr<UpdatableFile> openForUpdating(const std::string& path, OpenedFileState& state,
                                                 int& error) override {
    struct stat st {};
    int fd = OpenRegularFile(path, O_WRONLY | O_NOFOLLOW, error, st);
    if (fd < 0) return nullptr;
    state.length = st.st_size;
    state.times = {ToFileTime(st.st_atim), ToFileTime(st.st_mtim)};
    return std::make_unique<PosixUpdatableFile>(fd, st.st_mode);
  }

  int removeFile(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
  }

  // A source that is not a regular file (a directory, a device, a FIFO)
  // counts as missing: ENOENT. A file copied onto itself (the same path or
  // another link to it) is left as it is, where replacing it would lose it.
  // The copy replaces the target only once it is complete.
  int copyFile(const std::string& source, const std::string& target) override {
    int error = 0;
    int in = OpenRegularFile(source, O_RDONLY, error);
    if (in < 0) return error == EISDIR || error == ENODEV ? ENOENT : error;
    PosixInputFile sourceFile(in);
    if (IsSameFile(in, target)) return 0;
    std::unique_ptr<OutputFile> targetFile = createFile(target, error);
    if (!targetFile) return error;
    error = CopyBytes(sourceFile, *targetFile);
    return error != 0 ? error : targetFile->close();
  }

  int makeDirectory(const std::string& path) override {
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
  }

  // lstat: a symbolic link is an entry, wherever it points.
  bool entryExists(const std::string& directory, const std::string& name) override {
    struct stat st {};
    return ::lstat((directory + name).c_str(), &st) == 0;
  }

  // These two follow symbolic links: they ask what the path leads to.
  bool isRegularFile(const std::string& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  bool isDirectory(const std::string& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  int listDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) override {
    entries.clear();
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return errno;
    int error = 0;
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        error = errno;
        break;
      }
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      entries.push_back({std::string(name), EntryKind(::dirfd(dir), entry)});
    }
    ::closedir(dir);
    return error;
  }

  int setReadOnly(const std::string& path, bool readOnly) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno;
    return ::chmod(path.c_str(), WithAttribute(st.st_mode, readOnly)) == 0 ? 0 : errno;
  }

  // The mode bits, not access(): root may write anywhere.
  bool isReadOnly(const std::string& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
  }

  int getFileTimes(const std::string& path, FileTimes& times) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno;
    times.lastAccess = ToFileTime(st.st_atim);
    times.lastWritten = ToFileTime(st.st_mtim);
    return 0;
  }

  int setFileTimes(const std::string& path, std::optional<FileTime> lastAccess,
                   std::optional<FileTime> lastWritten) override {
    const timespec values[2] = {ToTimespec(lastAccess), ToTimespec(lastWritten)};
    return ::utimensat(AT_FDCWD, path.c_str(), values, 0) == 0 ? 0 : errno;
  }

  // Follows a symbolic link, as opening the path would. The write bits are
  // checked explicitly, since root passes access(W_OK) on any file.
  int checkOpenForWriting(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    if ((st.st_mode & 0222) == 0) return EACCES;
    if (!RunsAsRoot() && ::access(path.c_str(), W_OK) != 0) return errno;
    return 0;
  }

  // `timezone` is the standard time's offset in seconds west of UTC.
  TimeZoneInfo timeZone() override {
    ::tzset();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return {static_cast<int>(::timezone / 60), local.tm_isdst > 0};
  }

  LocalDateTime now() override {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    ::localtime_r(&now, &t);
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
  }

 private:
  // The mode of a file just created at `path`. One request (0666) in one
  // directory gives every new file the same mode (the umask, or a default
  // ACL of the directory, decides it), so it is read from the first file
  // created in a directory and known for the others without an fstat.
  std::optional<mode_t> NewFileMode(const std::string& path, int fd) {
    const std::string_view directory(path.data(), path.rfind('/') + 1);
    if (!newFileModeKnown_ || directory != newFileDirectory_) {
      struct stat st {};
      if (::fstat(fd, &st) != 0) return std::nullopt;
      newFileDirectory_ = directory;
      newFileMode_ = st.st_mode;
      newFileModeKnown_ = true;
    }
    return newFileMode_;
  }

  bool hiddenOnly_;
  std::string newFileDirectory_;
  mode_t newFileMode_ = 0;
  bool newFileModeKnown_ = false;
};

}  // namespace

Platform& SystemPlatform() {
  static PosixPlatform platform;
  return platform;
}

std::unique_ptr<Platform> MakeSystemPlatform(UnnamedFiles unnamed) {
  return std::make_unique<PosixPlatform>(unnamed);
}

std::string FormatLocalDateTime(const LocalDateTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

}  // namespace parlune
