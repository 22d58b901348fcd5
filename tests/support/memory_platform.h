// A whole file system in memory, for runs that must be fast (fuzzing) and
// for checking exactly which paths a run touched. Paths are plain keys: no
// ".." or symbolic link is ever resolved, so a path that tried to leave a
// directory shows as a key outside it; only "." is, where a path is read
// ("/in/tree/." is the folder "/in/tree"). Symbolic links and other entries
// (pipes) exist only as names a folder lists. A file's parent directory must exist
// for it to be created. The clock stands still and the time zone is UTC.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/platform/platform.h"

namespace parlune::test {

class MemoryPlatform : public Platform {
 public:
  struct File {
    std::string content;
    bool readOnly = false;
    FileTimes times;
  };

  std::map<std::string, File> files;
  std::set<std::string> directories;  // without a trailing "/"
  std::set<std::string> links;        // listed as symbolic links, never followed
  std::set<std::string> others;       // listed as neither file, folder nor link
  // Every path a run wrote to (created, appended to, updated, copied onto),
  // in order.
  std::vector<std::string> writtenPaths;

  MemoryPlatform() { directories.insert(""); }

  // Adds a directory and every directory above it.
  void addDirectory(const std::string& path);
  void addFile(const std::string& path, std::string content);

  std::unique_ptr<InputFile> openForReading(const std::string& path, int& error) override;
  std::int64_t fileLength(const std::string& path, int& error) override;
  std::unique_ptr<OutputFile> createFile(const std::string& path, int& error) override;
  std::unique_ptr<OutputFile> createNewFile(const std::string& path, bool& taken,
                                            int& error) override;
  std::unique_ptr<OutputFile> openForAppending(const std::string& path, int& error) override;
  // Scratch files live in memory; their folder must exist.
  std::unique_ptr<ScratchFile> createScratchFile(const std::string& directory, int& error) override;
  std::unique_ptr<UpdatableFile> openForUpdating(const std::string& path, OpenedFileState& state,
                                                 int& error) override;
  int removeFile(const std::string& path) override;
  int copyFile(const std::string& source, const std::string& target) override;
  int makeDirectory(const std::string& path) override;
  bool entryExists(const std::string& directory, const std::string& name) override;
  bool isRegularFile(const std::string& path) override;
  bool isDirectory(const std::string& path) override;
  int listDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) override;
  int setReadOnly(const std::string& path, bool readOnly) override;
  bool isReadOnly(const std::string& path) override;
  int getFileTimes(const std::string& path, FileTimes& times) override;
  int setFileTimes(const std::string& path, std::optional<FileTime> lastAccess,
                   std::optional<FileTime> lastWritten) override;
  int checkOpenForWriting(const std::string& path) override;
  TimeZoneInfo timeZone() override { return {}; }
  LocalDateTime now() override { return {2026, 1, 2, 3, 4, 5}; }

 private:
  // 0 when a file may be created at `path`, else the errno that refuses it.
  int creatable(const std::string& path) const;
};

}  // namespace parlune::test
