// Forwarding with injected failures; the files handed out are wrapped so that
// their reads, writes and closes can fail too.
#include "support/fault_platform.h"

namespace parlune::test {
namespace {

using Op = FaultPlatform::Op;

// Wrapper files call back into the platform, so their operations share the platform's
// per-operation call counts and rules; the platform must outlive every file it hands out.
class FaultInputFile : public InputFile {
 public:
  FaultInputFile(std::unique_ptr<InputFile> inner, FaultPlatform& platform)
      : inner_(std::move(inner)), platform_(platform) {}

  // An injected failure reports its errno through `error` and returns -1 without reading.
  std::ptrdiff_t read(char* buffer, std::size_t size, int& error) override {
    if (int injected = platform_.fault(Op::Read)) {
      error = injected;
      return -1;
    }
    return inner_->read(buffer, size, error);
  }

 private:
  std::unique_ptr<InputFile> inner_;
  FaultPlatform& platform_;
};

class FaultOutputFile : public OutputFile {
 public:
  FaultOutputFile(std::unique_ptr<OutputFile> inner, FaultPlatform& platform)
      : inner_(std::move(inner)), platform_(platform) {}

  int write(std::string_view bytes) override {
    if (int injected = platform_.fault(Op::Write)) return injected;
    return inner_->write(bytes);
  }

  // The inner file is closed even when a failure is injected, so the real file is not left open;
  // the injected error takes precedence over the real one.
  int close() override {
    int injected = platform_.fault(Op::Close);
    int error = inner_->close();
    return injected != 0 ? injected : error;
  }

  // Naming and retargeting have no operation of their own and never fail here.
  bool named() const override { return inner_->named(); }
  int retarget(const std::string& path) override { return inner_->retarget(path); }

  // Shares the GetTimes count with the platform's getFileTimes.
  int getTimes(FileTimes& times) override {
    if (int injected = platform_.fault(Op::GetTimes)) return injected;
    return inner_->getTimes(times);
  }

  int setTimes(std::optional<FileTime> lastAccess, std::optional<FileTime> lastWritten) override {
    if (int injected = platform_.fault(Op::SetTimes)) return injected;
    return inner_->setTimes(lastAccess, lastWritten);
  }

  int setReadOnly(bool readOnly) override {
    if (int injected = platform_.fault(Op::SetReadOnly)) return injected;
    return inner_->setReadOnly(readOnly);
  }

 private:
  std::unique_ptr<OutputFile> inner_;
  FaultPlatform& platform_;
};

// Scratch appends and reads have their own counts, apart from Write and Read.
class FaultScratchFile : public ScratchFile {
 public:
  FaultScratchFile(std::unique_ptr<ScratchFile> inner, FaultPlatform& platform)
      : inner_(std::move(inner)), platform_(platform) {}

  int append(std::string_view bytes) override {
    if (int injected = platform_.fault(Op::ScratchWrite)) return injected;
    return inner_->append(bytes);
  }

  std::ptrdiff_t readAt(std::uint64_t offset, char* buffer, std::size_t size, int& error) override {
    if (int injected = platform_.fault(Op::ScratchRead)) {
      error = injected;
      return -1;
    }
    return inner_->readAt(offset, buffer, size, error);
  }

 private:
  std::unique_ptr<ScratchFile> inner_;
  FaultPlatform& platform_;
};

class FaultUpdatableFile : public UpdatableFile {
 public:
  FaultUpdatableFile(std::unique_ptr<UpdatableFile> inner, FaultPlatform& platform)
      : inner_(std::move(inner)), platform_(platform) {}

  int writeAt(std::int64_t offset, std::string_view bytes) override {
    if (int injected = platform_.fault(Op::WriteAt)) return injected;
    return inner_->writeAt(offset, bytes);
  }

  // SetTimes, SetReadOnly and Close are counted together with output files and the path-based
  // calls, so the nth call counts across all of them.
  int setTimes(std::optional<FileTime> lastAccess, std::optional<FileTime> lastWritten) override {
    if (int injected = platform_.fault(Op::SetTimes)) return injected;
    return inner_->setTimes(lastAccess, lastWritten);
  }

  int setReadOnly(bool readOnly) override {
    if (int injected = platform_.fault(Op::SetReadOnly)) return injected;
    return inner_->setReadOnly(readOnly);
  }

  int close() override {
    int injected = platform_.fault(Op::Close);
    int error = inner_->close();
    return injected != 0 ? injected : error;
  }

 private:
  std::unique_ptr<UpdatableFile> inner_;
  FaultPlatform& platform_;
};

}  // namespace

// For example, failOn(Op::Write, ENOSPC, 3, 2) fails the 3rd and 4th writes and lets the 5th
// through; a negative `times` fails every call from the nth on.
void FaultPlatform::failOn(Op op, int errnoValue, int nth, int times) {
  rules_.push_back({op, errnoValue, nth, times});
}

// The count grows on every call, failed or not, and starts at 1, so nth values of 1 or below match
// from the first call. Rules are checked in the order added, and the first that matches supplies
// the error; 0 means no failure.
int FaultPlatform::fault(Op op) {
  int call = ++calls_[Index(op)];
  for (const Rule& rule : rules_) {
    bool inRange = call >= rule.first && (rule.times < 0 || call < rule.first + rule.times);
    if (rule.op == op && inRange) return rule.errnoValue;
  }
  return 0;
}

std::unique_ptr<InputFile> FaultPlatform::openForReading(const std::string& path, int& error) {
  // An injected failure returns before the inner platform is called, so nothing is opened; the
  // inner platform's own failure passes through with its error.
  error = fault(Op::OpenRead);
  if (error != 0) return nullptr;
  auto file = inner_.openForReading(path, error);
  if (!file) return nullptr;
  return std::make_unique<FaultInputFile>(std::move(file), *this);
}

// Returns -1 with `error` set when a failure is injected.
std::int64_t FaultPlatform::fileLength(const std::string& path, int& error) {
  error = fault(Op::FileLength);
  if (error != 0) return -1;
  return inner_.fileLength(path, error);
}

// createFile and createNewFile share the Create count.
std::unique_ptr<OutputFile> FaultPlatform::createFile(const std::string& path, int& error) {
  error = fault(Op::Create);
  if (error != 0) return nullptr;
  auto file = inner_.createFile(path, error);
  if (!file) return nullptr;
  return std::make_unique<FaultOutputFile>(std::move(file), *this);
}

// An injected failure is one of creating a file whose name is free: even
// EEXIST then stands for a failed creation, not for a taken name.
std::unique_ptr<OutputFile> FaultPlatform::createNewFile(const std::string& path, bool& taken,
                                                         int& error) {
  // Reset before the fault check so that a caller never sees a stale flag after an injected
  // failure.
  taken = false;
  error = fault(Op::Create);
  if (error != 0) return nullptr;
  auto file = inner_.createNewFile(path, taken, error);
  if (!file) return nullptr;
  return std::make_unique<FaultOutputFile>(std::move(file), *this);
}

std::unique_ptr<OutputFile> FaultPlatform::openForAppending(const std::string& path, int& error) {
  error = fault(Op::Append);
  if (error != 0) return nullptr;
  auto file = inner_.openForAppending(path, error);
  if (!file) return nullptr;
  return std::make_unique<FaultOutputFile>(std::move(file), *this);
}

std::unique_ptr<ScratchFile> FaultPlatform::createScratchFile(const std::string& directory,
                                                              int& error) {
  error = fault(Op::Scratch);
  if (error != 0) return nullptr;
  auto file = inner_.createScratchFile(directory, error);
  if (!file) return nullptr;
  return std::make_unique<FaultScratchFile>(std::move(file), *this);
}

std::unique_ptr<UpdatableFile> FaultPlatform::openForUpdating(const std::string& path,
                                                              OpenedFileState& state, int& error) {
  error = fault(Op::Update);
  if (error != 0) return nullptr;
  auto file = inner_.openForUpdating(path, state, error);
  if (!file) return nullptr;
  return std::make_unique<FaultUpdatableFile>(std::move(file), *this);
}

// Injected failures return the errno without calling through; each method after this one works the
// same way.
int FaultPlatform::removeFile(const std::string& path) {
  if (int injected = fault(Op::Remove)) return injected;
  return inner_.removeFile(path);
}

int FaultPlatform::copyFile(const std::string& source, const std::string& target) {
  if (int injected = fault(Op::Copy)) return injected;
  return inner_.copyFile(source, target);
}

int FaultPlatform::makeDirectory(const std::string& path) {
  if (int injected = fault(Op::MakeDir)) return injected;
  return inner_.makeDirectory(path);
}

// Existence, type and read-only queries, the time zone and the clock are never failed.
bool FaultPlatform::entryExists(const std::string& directory, const std::string& name) {
  return inner_.entryExists(directory, name);
}

bool FaultPlatform::isRegularFile(const std::string& path) { return inner_.isRegularFile(path); }

bool FaultPlatform::isDirectory(const std::string& path) { return inner_.isDirectory(path); }

int FaultPlatform::listDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) {
  // Cleared before the fault check, so a failed listing leaves the list empty.
  entries.clear();
  if (int injected = fault(Op::ListDir)) return injected;
  return inner_.listDirectory(path, entries);
}

int FaultPlatform::setReadOnly(const std::string& path, bool readOnly) {
  if (int injected = fault(Op::SetReadOnly)) return injected;
  return inner_.setReadOnly(path, readOnly);
}

bool FaultPlatform::isReadOnly(const std::string& path) { return inner_.isReadOnly(path); }

int FaultPlatform::getFileTimes(const std::string& path, FileTimes& times) {
  if (int injected = fault(Op::GetTimes)) return injected;
  return inner_.getFileTimes(path, times);
}

int FaultPlatform::setFileTimes(const std::string& path, std::optional<FileTime> lastAccess,
                                std::optional<FileTime> lastWritten) {
  if (int injected = fault(Op::SetTimes)) return injected;
  return inner_.setFileTimes(path, lastAccess, lastWritten);
}

int FaultPlatform::checkOpenForWriting(const std::string& path) {
  if (int injected = fault(Op::CheckWrite)) return injected;
  return inner_.checkOpenForWriting(path);
}

TimeZoneInfo FaultPlatform::timeZone() { return inner_.timeZone(); }

LocalDateTime FaultPlatform::now() { return inner_.now(); }

const char* OpName(FaultPlatform::Op op) {
  // Names are in the order of the Op enumerators, indexed by their value.
  static const char* const kNames[] = {
      "OpenRead", "Read",    "FileLength",   "Create",      "Write",    "Close",    "Append",
      "Remove",   "Copy",    "MakeDir",      "SetReadOnly", "GetTimes", "SetTimes", "CheckWrite",
      "ListDir",  "Scratch", "ScratchWrite", "ScratchRead", "Update",   "WriteAt"};
  // Adding an operation without a name here stops the build.
  static_assert(std::size(kNames) == static_cast<std::size_t>(Op::Count_));
  return kNames[static_cast<std::size_t>(op)];
}

}  // namespace parlune::test
