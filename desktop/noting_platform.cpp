// Forwarding with notes: failures by path and errno, created files by path.
#include "desktop/noting_platform.h"

#include <cstring>
#include <utility>

namespace parlune {
namespace {

// Wraps a file opened for reading. A read that returns a negative count notes the failure under
// the file's path as a read, with the error the inner read set. Any count, including a failure, is
// passed back unchanged.
class NotingInput : public InputFile {
 public:
  // Owns the inner file but only refers to the platform, so the NotingPlatform must outlive every
  // file it hands out.
  NotingInput(std::unique_ptr<InputFile> inner, std::string path, NotingPlatform& notes)
      : inner_(std::move(inner)), path_(std::move(path)), notes_(notes) {}

  std::ptrdiff_t read(char* buffer, std::size_t size, int& error) override {
    const std::ptrdiff_t count = inner_->read(buffer, size, error);
    if (count < 0) notes_.noteFailure(path_, error, true);
    return count;
  }

 private:
  std::unique_ptr<InputFile> inner_;
  std::string path_;
  NotingPlatform& notes_;
};

// Write and close note any nonzero error as a write failure. The time and read-only calls go
// straight to the inner file and note nothing.
class NotingOutput : public OutputFile {
 public:
  NotingOutput(std::unique_ptr<OutputFile> inner, std::string path, NotingPlatform& notes)
      : inner_(std::move(inner)), path_(std::move(path)), notes_(notes) {}

  int write(std::string_view bytes) override { return note(inner_->write(bytes)); }
  int close() override { return note(inner_->close()); }
  int getTimes(FileTimes& times) override { return inner_->getTimes(times); }
  int setTimes(std::optional<FileTime> lastAccess, std::optional<FileTime> lastWritten) override {
    return inner_->setTimes(lastAccess, lastWritten);
  }
  int setReadOnly(bool readOnly) override { return inner_->setReadOnly(readOnly); }

 private:
  // Passes the error back unchanged, so callers see the inner result (0 for success) whether or
  // not it was noted.
  int note(int error) {
    if (error != 0) notes_.noteFailure(path_, error, false);
    return error;
  }

  std::unique_ptr<OutputFile> inner_;
  std::string path_;
  NotingPlatform& notes_;
};

// A scratch file's failures are noted under its folder: it has no name.
class NotingScratch : public ScratchFile {
 public:
  NotingScratch(std::unique_ptr<ScratchFile> inner, std::string directory, NotingPlatform& notes)
      : inner_(std::move(inner)), directory_(std::move(directory)), notes_(notes) {}

  // An append failure is noted under directory_ as a write, and a readAt failure as a read.
  int append(std::string_view bytes) override {
    const int error = inner_->append(bytes);
    if (error != 0) notes_.noteFailure(directory_, error, false);
    return error;
  }
  std::ptrdiff_t readAt(std::uint64_t offset, char* buffer, std::size_t size, int& error) override {
    const std::ptrdiff_t count = inner_->readAt(offset, buffer, size, error);
    if (count < 0) notes_.noteFailure(directory_, error, true);
    return count;
  }

 private:
  std::unique_ptr<ScratchFile> inner_;
  std::string directory_;
  NotingPlatform& notes_;
};

}  // namespace

// Both notes are dropped under one lock, so the other thread never sees a cleared failure next to
// an old created list.
void NotingPlatform::clearNotes() {
  const std::lock_guard lock(mutex_);
  failure_.reset();
  created_.clear();
}

// Because std::exchange leaves nothing behind, a second call with no new failure in between
// returns nullopt.
std::optional<NotedFailure> NotingPlatform::takeFailure() {
  const std::lock_guard lock(mutex_);
  return std::exchange(failure_, std::nullopt);
}

// Returns a copy made under the lock, so the caller can walk it while the run's other thread keeps
// appending.
std::vector<std::string> NotingPlatform::createdFiles() const {
  const std::lock_guard lock(mutex_);
  return created_;
}

// Overwrites any earlier failure. A failed read of A followed by a failed write of B leaves only B
// to be taken.
void NotingPlatform::noteFailure(const std::string& path, int error, bool reading) {
  const std::lock_guard lock(mutex_);
  failure_ = NotedFailure{path, error, reading};
}

// An error of 0 is success and notes nothing. The header defaults reading to false, so callers
// that omit it note a write.
int NotingPlatform::noteResult(const std::string& path, int error, bool reading) {
  if (error != 0) noteFailure(path, error, reading);
  return error;
}

// A null file means creation failed and error holds why. Otherwise the path joins the created list
// before it is wrapped, and the lock covers only that push.
std::unique_ptr<OutputFile> NotingPlatform::noted(std::unique_ptr<OutputFile> file,
                                                  const std::string& path, int error) {
  if (!file) {
    noteFailure(path, error, false);
    return nullptr;
  }
  {
    const std::lock_guard lock(mutex_);
    created_.push_back(path);
  }
  return std::make_unique<NotingOutput>(std::move(file), path, *this);
}

// A failed open is noted as a read. Opened files are not added to the created list.
std::unique_ptr<InputFile> NotingPlatform::openForReading(const std::string& path, int& error) {
  auto file = inner_.openForReading(path, error);
  if (!file) {
    noteFailure(path, error, true);
    return nullptr;
  }
  return std::make_unique<NotingInput>(std::move(file), path, *this);
}

// A negative length is the failure signal. The error set by the inner call is what gets noted.
std::int64_t NotingPlatform::fileLength(const std::string& path, int& error) {
  const std::int64_t length = inner_.fileLength(path, error);
  if (length < 0) noteFailure(path, error, true);
  return length;
}

std::unique_ptr<OutputFile> NotingPlatform::createFile(const std::string& path, int& error) {
  return noted(inner_.createFile(path, error), path, error);
}

// Its failure is noted under the folder it was to be made in.
std::unique_ptr<ScratchFile> NotingPlatform::createScratchFile(const std::string& directory,
                                                               int& error) {
  auto file = inner_.createScratchFile(directory, error);
  if (!file) {
    noteFailure(directory, error, false);
    return nullptr;
  }
  return std::make_unique<NotingScratch>(std::move(file), directory, *this);
}

// A name found taken is no failure: the run goes on to the next name.
std::unique_ptr<OutputFile> NotingPlatform::createNewFile(const std::string& path, bool& taken,
                                                          int& error) {
  auto file = inner_.createNewFile(path, taken, error);
  // A null file with taken false is a real failure, and noted() records it.
  if (!file && taken) return nullptr;
  return noted(std::move(file), path, error);
}

// Unlike createFile, a successful open here does not add the path to the created list; only a
// failure is noted.
std::unique_ptr<OutputFile> NotingPlatform::openForAppending(const std::string& path, int& error) {
  auto file = inner_.openForAppending(path, error);
  if (!file) {
    noteFailure(path, error, false);
    return nullptr;
  }
  return std::make_unique<NotingOutput>(std::move(file), path, *this);
}

int NotingPlatform::removeFile(const std::string& path) {
  return noteResult(path, inner_.removeFile(path));
}

// The target is listed as created only on success. A failure is noted under the target as a write,
// whichever side of the copy failed.
int NotingPlatform::copyFile(const std::string& source, const std::string& target) {
  const int error = inner_.copyFile(source, target);
  if (error == 0) {
    const std::lock_guard lock(mutex_);
    created_.push_back(target);
  }
  return noteResult(target, error);
}

int NotingPlatform::makeDirectory(const std::string& path) {
  return noteResult(path, inner_.makeDirectory(path));
}

// The cause text comes from std::strerror for the stored errno; NotedFailure holds nothing else
// about it.
std::string DescribeFailure(const NotedFailure& failure) {
  return "'" + failure.path + "': " + std::strerror(failure.error);
}

}  // namespace parlune
