// The thin layer between Parlune and the operating system.
//
// Everything the engine does to the file system, and every reading of the
// clock or the time zone, goes through a Platform. The real one works on
// POSIX paths; tests wrap it to inject a failure into any operation.
// Paths are the file system's own bytes. Failures are reported as errno
// values (0 = success); nothing here throws.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parlune {

// A file opened for reading. Owned by whoever opened it; closed when destroyed.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to `size` bytes into `buffer`. Returns the count read, 0 at the
  // end of the file, or -1 with `error` set to the errno of a failed read.
  virtual std::ptrdiff_t read(char* buffer, std::size_t size, int& error) = 0;
};

// A point in time on a file: seconds and nanoseconds since 1970-01-01 UTC.
struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
};

struct FileTimes {
  FileTime lastAccess;
  FileTime lastWritten;
};

// A file opened for writing. Owned by whoever opened it. Destroying it
// without close() releases the descriptor but reports nothing. Times and the
// read-only attribute are set on the open file itself, with no lookup of
// its path: they reach the file that was opened, whatever stands at its
// path by then.
//
// A file that Platform::createFile or createNewFile made may still be
// unnamed: nothing stands at its path until close() gives it its name, so
// that whatever ends the program, no file under that name is incomplete.
// Destroyed before that, it leaves nothing behind.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Writes all of `bytes`; returns 0 or the errno of the failure.
  virtual int write(std::string_view bytes) = 0;
  // Gives an unnamed file its name, then closes it; returns 0 or the errno
  // of the failure (a full disk often shows only here). When giving the name
  // fails, the file stays open and unnamed: EEXIST then means that an entry
  // of that name appeared since createNewFile found the name free, and
  // retarget() may point the file at another one before close() is called
  // again. Calling it after the file was closed returns 0.
  virtual int close() = 0;
  // True once the file stands at its path (always, for a file that was
  // never unnamed).
  virtual bool named() const { return true; }
  // Points a file that is still unnamed at another path (of the same
  // directory) for the next close(). 0, or EINVAL for a named file.
  virtual int retarget(const std::string& path) {
    static_cast<void>(path);
    return EINVAL;
  }
  // The file's times as they stand; 0 or errno.
  virtual int getTimes(FileTimes& times) = 0;
  // As Platform::setFileTimes, on this file; 0 or errno.
  virtual int setTimes(std::optional<FileTime> lastAccess, std::optional<FileTime> lastWritten) = 0;
  // As Platform::setReadOnly, on this file; 0 or errno. The descriptor stays
  // open for writing either way.
  virtual int setReadOnly(bool readOnly) = 0;
};

// A file for text too large to keep in memory, read back while the run goes
// on. It has no name (or loses it at once), so nothing of it is left behind
// whatever ends the program; it goes with the object.
class ScratchFile {
 public:
  virtual ~ScratchFile() = default;
  // Appends all of `bytes` at the end; 0 or the errno of the failure.
  virtual int append(std::string_view bytes) = 0;
  // Reads up to `size` bytes from `offset`. Returns the count read, 0 at the
  // end, or -1 with `error` set.
  virtual std::ptrdiff_t readAt(std::uint64_t offset, char* buffer, std::size_t size,
                                int& error) = 0;
};

// A regular file opened to change bytes where they stand: its name and its
// length stay as they are, its attributes too unless set here. Closed when
// destroyed.
class UpdatableFile {
 public:
  virtual ~UpdatableFile() = default;
  // Writes all of `bytes` at `offset`, in one write where the system allows.
  // `offset` must lie within the file or at its end; bytes past the end
  // make the file longer. 0 or errno.
  virtual int writeAt(std::int64_t offset, std::string_view bytes) = 0;
  // As Platform::setFileTimes, on this file; 0 or errno.
  virtual int setTimes(std::optional<FileTime> lastAccess, std::optional<FileTime> lastWritten) = 0;
  // As Platform::setReadOnly, on this file; 0 or errno. The descriptor stays
  // open for writing either way.
  virtual int setReadOnly(bool readOnly) = 0;
  // 0, or the errno of a failed close.
  virtual int close() = 0;
};

// What an opened file was when it was opened.
struct OpenedFileState {
  std::int64_t length = 0;
  FileTimes times;
};

// The time zone as captured at start: UTC = local time + biasMinutes.
struct TimeZoneInfo {
  int biasMinutes = 0;
  bool daylightInEffect = false;
};

// The current local date and time.
struct LocalDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// One entry of a folder, as the entry itself is (a symbolic link is a Link,
// whatever it points to).
struct DirectoryEntry {
  enum class Kind { File, Directory, Link, Other };
  std::string name;
  Kind kind = Kind::Other;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Opens a regular file for reading; null with `error` set on failure.
  virtual std::unique_ptr<InputFile> openForReading(const std::string& path, int& error) = 0;
  // The length of a file in bytes; -1 with `error` set on failure.
  virtual std::int64_t fileLength(const std::string& path, int& error) = 0;

  // Creates a file for `path`, which replaces a regular file there (never
  // following a symbolic link, never replacing anything else) when it is
  // closed; until then it may be unnamed (see OutputFile). Null with `error`
  // set on failure.
  virtual std::unique_ptr<OutputFile> createFile(const std::string& path, int& error) = 0;
  // Creates a new file for `path`, never replacing or following anything that
  // stands there. When an entry of that name exists (a symbolic link, dangling
  // or not, counts) `taken` becomes true. The file may stay unnamed until
  // close(), which then fails with EEXIST when the name was taken since: the
  // name is free only once the file stands there. Null with `error` set on
  // failure.
  virtual std::unique_ptr<OutputFile> createNewFile(const std::string& path, bool& taken,
                                                    int& error) = 0;
  // Opens an existing regular file for appending; null with `error` set on failure.
  virtual std::unique_ptr<OutputFile> openForAppending(const std::string& path, int& error) = 0;
  // Creates a scratch file in `directory` (ending with "/"), on that
  // directory's file system; null with `error` set on failure.
  virtual std::unique_ptr<ScratchFile> createScratchFile(const std::string& directory,
                                                         int& error) = 0;
  // Opens an existing regular file for writing in place, never following a
  // symbolic link at the path, as far as the process may (a read-only file
  // only when the process may write it all the same). `state` receives its
  // length and times as opened. Null with `error` set on failure.
  virtual std::unique_ptr<UpdatableFile> openForUpdating(const std::string& path,
                                                         OpenedFileState& state, int& error) = 0;
  // Removes a file; 0 or errno.
  virtual int removeFile(const std::string& path) = 0;
  // Copies a regular file over `target` (replacing it, never following a link there); 0 or errno.
  virtual int copyFile(const std::string& source, const std::string& target) = 0;
  // Creates one directory level; 0 or errno.
  virtual int makeDirectory(const std::string& path) = 0;

  // True when an entry of that name exists in `directory` (a symbolic link,
  // dangling or not, counts). `directory` ends with "/".
  virtual bool entryExists(const std::string& directory, const std::string& name) = 0;
  virtual bool isRegularFile(const std::string& path) = 0;
  virtual bool isDirectory(const std::string& path) = 0;
  // The entries of a folder, without "." and "..", in no set order; 0 or
  // errno. (Every platform, wrappers too, must answer it: a folder source
  // that could not be listed would look empty.)
  virtual int listDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) = 0;

  // Read-only attribute: read-only removes every write bit; normal gives the
  // owner write permission back. 0 or errno.
  virtual int setReadOnly(const std::string& path, bool readOnly) = 0;
  virtual bool isReadOnly(const std::string& path) = 0;

  // File times; 0 or errno. A time given as nullopt is left as it is.
  virtual int getFileTimes(const std::string& path, FileTimes& times) = 0;
  virtual int setFileTimes(const std::string& path, std::optional<FileTime> lastAccess,
                           std::optional<FileTime> lastWritten) = 0;
  // 0 when `path` is an existing regular file without the read-only attribute
  // that could be opened for writing; else ENOENT (or another errno of the
  // lookup), EISDIR or ENODEV for what is not a regular file, EACCES for a
  // read-only one. Nothing is opened.
  virtual int checkOpenForWriting(const std::string& path) = 0;

  virtual TimeZoneInfo timeZone() = 0;
  virtual LocalDateTime now() = 0;
};

// The process's real platform (POSIX system calls). Lives for the whole program.
Platform& SystemPlatform();

// How the real platform keeps a file unnamed until it is complete.
enum class UnnamedFiles {
  // An unnamed temporary file (O_TMPFILE) linked under its name, or a hidden
  // temporary name and a rename where the file system has none.
  Best,
  // Always the hidden temporary name and the rename.
  HiddenName,
};

// A real platform of its own, for file systems (and tests) that need the
// hidden temporary name. Owned by the caller.
std::unique_ptr<Platform> MakeSystemPlatform(UnnamedFiles unnamed);

// "YYYY-MM-DD HH:MM:SS"
std::string FormatLocalDateTime(const LocalDateTime& t);

}  // namespace parlune
