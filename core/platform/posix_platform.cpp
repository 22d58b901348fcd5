// The real platform: POSIX system calls on the file system's own paths.
//
// Files are only ever opened as regular files. Every open uses O_NONBLOCK so
// that a FIFO at the path cannot hang the program; the file type is checked
// on the open descriptor and anything but a regular file is refused: with
// EISDIR for a directory and ENODEV for any other kind (a device, a FIFO, a
// socket). Files are created and appended to without following a symbolic
// link at the path (the kernel's ELOOP is passed on as it is).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string_view>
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
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return DirectoryEntry::Kind::Other;
    if (S_ISREG(st.st_mode)) type = DT_REG;
    else if (S_ISDIR(st.st_mode)) type = DT_DIR;
    else if (S_ISLNK(st.st_mode)) type = DT_LNK;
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

class PosixOutputFile : public OutputFile {
 public:
  // `mode` is the file's mode when the opener knows it, so that changing the
  // attribute needs no fstat.
  explicit PosixOutputFile(int fd, std::optional<mode_t> mode = std::nullopt)
      : fd_(fd), mode_(mode) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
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
    // Linux releases the descriptor even when close fails: never close twice.
    int result = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    return result;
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
  int fd_;
  std::optional<mode_t> mode_;
};

// 0 when `fd` is a regular file, else the errno that refuses it. `st`
// receives what fstat said.
int NotRegularError(int fd, struct stat& st) {
  if (::fstat(fd, &st) != 0) return errno;
  if (S_ISREG(st.st_mode)) return 0;
  return S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
}

// Opens `path` and keeps it only when it is a regular file; -1 with `error`
// set otherwise. `mode` receives the file's mode when it is given.
int OpenRegularFile(const std::string& path, int flags, int& error,
                    std::optional<mode_t>* mode = nullptr) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  struct stat st {};
  error = NotRegularError(fd, st);
  if (error != 0) {
    ::close(fd);
    return -1;
  }
  if (mode != nullptr) *mode = st.st_mode;
  // A regular file ignores O_NONBLOCK, so it stays set.
  return fd;
}

// Creates `path` as a new file when nothing stands there: such a file is
// regular by its making, so the check on the descriptor is spared. When
// something does (a file, a link, a FIFO), the ordinary open decides.
int CreateRegularFile(const std::string& path, int flags, int& error) {
  int fd = ::open(path.c_str(), flags | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd >= 0) return fd;
  if (errno != EEXIST) {
    error = errno;
    return -1;
  }
  return OpenRegularFile(path, flags, error);
}

// True when both descriptors lead to one file (the same inode).
bool SameFile(int a, int b) {
  struct stat first {};
  struct stat second {};
  return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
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

class PosixPlatform : public Platform {
 public:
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

  std::unique_ptr<OutputFile> createFile(const std::string& path, int& error) override {
    int fd = CreateRegularFile(path, kCreateFlags | O_TRUNC, error);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixOutputFile>(fd);
  }

  // O_EXCL makes the creation the test for a free name: it fails with
  // EEXIST whatever stands there, a symbolic link included.
  std::unique_ptr<OutputFile> createNewFile(const std::string& path, bool& taken,
                                            int& error) override {
    taken = false;
    int fd = ::open(path.c_str(), kCreateFlags | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      error = errno;
      taken = error == EEXIST;
      return nullptr;
    }
    return std::make_unique<PosixOutputFile>(fd, NewFileMode(path, fd));
  }

  std::unique_ptr<OutputFile> openForAppending(const std::string& path, int& error) override {
    std::optional<mode_t> mode;
    int fd = OpenRegularFile(path, O_WRONLY | O_APPEND | O_NOFOLLOW, error, &mode);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixOutputFile>(fd, mode);
  }

  int removeFile(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
  }

  // A source that is not a regular file (a directory, a device, a FIFO)
  // counts as missing: ENOENT. A file copied onto itself (the same path or
  // another link to it) is left as it is, where truncating it would lose it.
  int copyFile(const std::string& source, const std::string& target) override {
    int error = 0;
    int in = OpenRegularFile(source, O_RDONLY, error);
    if (in < 0) return error == EISDIR || error == ENODEV ? ENOENT : error;
    PosixInputFile sourceFile(in);
    int out = OpenRegularFile(target, kCreateFlags, error);
    if (out < 0) return error;
    PosixOutputFile targetFile(out);
    if (SameFile(in, out)) return 0;
    if (::ftruncate(out, 0) != 0) return errno;
    error = CopyBytes(sourceFile, targetFile);
    int closeError = targetFile.close();
    return error != 0 ? error : closeError;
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

  std::string newFileDirectory_;
  mode_t newFileMode_ = 0;
  bool newFileModeKnown_ = false;
};

}  // namespace

Platform& SystemPlatform() {
  static PosixPlatform platform;
  return platform;
}

std::string FormatLocalDateTime(const LocalDateTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

}  // namespace parlune
