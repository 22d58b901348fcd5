// The platform a desktop run works through: every call goes to the real one,
// and the last failure (which file, which errno) and the files the run
// created are noted, so that a box can name the file and the cause and the
// run's summary can offer what was made. The run's second thread writes
// files too, so the notes are guarded.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/platform.h"

namespace parlune {

struct NotedFailure {
  std::string path;
  int error = 0;         // errno
  bool reading = false;  // a read (of a mailbox), not a write
};

class NotingPlatform : public Platform {
 public:
  explicit NotingPlatform(Platform& inner) : inner_(inner) {}

  // Forgets what was noted (a run starts).
  void clearNotes();
  // The last failure since it was last taken, and forgets it.
  std::optional<NotedFailure> takeFailure();
  // Every file created since the notes were cleared, in order.
  std::vector<std::string> createdFiles() const;

  // Called by the files this platform hands out.
  void noteFailure(const std::string& path, int error, bool reading);

  std::unique_ptr<InputFile> openForReading(const std::string& path, int& error) override;
  std::int64_t fileLength(const std::string& path, int& error) override;
  std::unique_ptr<OutputFile> createFile(const std::string& path, int& error) override;
  std::unique_ptr<OutputFile> createNewFile(const std::string& path, bool& taken,
                                            int& error) override;
  std::unique_ptr<OutputFile> openForAppending(const std::string& path, int& error) override;
  std::unique_ptr<ScratchFile> createScratchFile(const std::string& directory, int& error) override;
  // Updating creates nothing, and a failure is answered by the caller
  // (another way to the same change), so nothing is noted.
  std::unique_ptr<UpdatableFile> openForUpdating(const std::string& path, OpenedFileState& state,
                                                 int& error) override {
    return inner_.openForUpdating(path, state, error);
  }
  int removeFile(const std::string& path) override;
  int copyFile(const std::string& source, const std::string& target) override;
  int makeDirectory(const std::string& path) override;
  bool entryExists(const std::string& directory, const std::string& name) override {
    return inner_.entryExists(directory, name);
  }
  bool isRegularFile(const std::string& path) override { return inner_.isRegularFile(path); }
  bool isDirectory(const std::string& path) override { return inner_.isDirectory(path); }
  int listDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) override {
    return inner_.listDirectory(path, entries);
  }
  int setReadOnly(const std::string& path, bool readOnly) override {
    return inner_.setReadOnly(path, readOnly);
  }
  bool isReadOnly(const std::string& path) override { return inner_.isReadOnly(path); }
  int getFileTimes(const std::string& path, FileTimes& times) override {
    return inner_.getFileTimes(path, times);
  }
  int setFileTimes(const std::string& path, std::optional<FileTime> lastAccess,
                   std::optional<FileTime> lastWritten) override {
    return inner_.setFileTimes(path, lastAccess, lastWritten);
  }
  int checkOpenForWriting(const std::string& path) override {
    return inner_.checkOpenForWriting(path);
  }
  TimeZoneInfo timeZone() override { return inner_.timeZone(); }
  LocalDateTime now() override { return inner_.now(); }

 private:
  std::unique_ptr<OutputFile> noted(std::unique_ptr<OutputFile> file, const std::string& path,
                                    int error);
  int noteResult(const std::string& path, int error, bool reading = false);

  Platform& inner_;
  mutable std::mutex mutex_;
  std::optional<NotedFailure> failure_;
  std::vector<std::string> created_;
};

// "'/home/me/mail/IN.MBX': No such file or directory" — the file and the
// system's words for the cause.
std::string DescribeFailure(const NotedFailure& failure);

}  // namespace parlune
