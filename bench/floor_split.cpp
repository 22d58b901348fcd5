// The floor: the least work that splitting a mailbox into files can take.
//
// Reads the mailbox in 1 MB blocks, cuts it at every line that begins with
// "From " and writes each message, bytes as they stand, into a file of its
// own with the per-message system calls of an extraction run: one open with
// O_CREAT | O_TRUNC, one write, one close, one utimensat and one chmod.
// Nothing is parsed, named or marked up.
//
// With --with-checks it also makes the checks that the extraction rules ask
// for on top of those calls: an lstat of the name before creating the file
// (the unique-name test), and a stat and a geteuid before dating it (the
// test that the file may be written). The difference between the two shows
// what the rules' own checks cost.
//
//   floor_split [--with-checks] MAILBOX DIR
//
// Prints the number of files written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBlock = 1 << 20;
constexpr char kSeparator[] = "\nFrom ";
constexpr std::size_t kSeparatorLength = sizeof kSeparator - 1;

bool Fail(const char* what, const std::string& path) {
  std::perror((std::string(what) + " " + path).c_str());
  return false;
}

class Splitter {
 public:
  Splitter(std::string dir, bool withChecks, bool byDescriptor)
      : dir_(std::move(dir)), withChecks_(withChecks), byDescriptor_(byDescriptor) {}

  bool writeMessage(const char* bytes, std::size_t length) {
    char name[32];
    std::snprintf(name, sizeof name, "/%07zu.txt", ++count_);
    std::string path = dir_ + name;
    const timespec times[2] = {{841832430, 0}, {841832430, 0}};  // 1996-09-04 10:20:30 UTC
    if (byDescriptor_) return writeByDescriptor(path, bytes, length, times);
    struct stat st {};
    if (withChecks_ && ::lstat(path.c_str(), &st) == 0) {
      std::fprintf(stderr, "%s exists already\n", path.c_str());
      return false;
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return Fail("open", path);
    if (::write(fd, bytes, length) != static_cast<ssize_t>(length)) return Fail("write", path);
    if (::close(fd) != 0) return Fail("close", path);
    if (withChecks_ && (::stat(path.c_str(), &st) != 0 || ::geteuid() == ~uid_t{0}))
      return Fail("stat", path);
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return Fail("utimensat", path);
    if (::chmod(path.c_str(), 0444) != 0) return Fail("chmod", path);
    return true;
  }

  std::size_t count() const { return count_; }

 private:
  bool writeByDescriptor(const std::string& path, const char* bytes, std::size_t length,
                         const timespec* times) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return Fail("open", path);
    if (::write(fd, bytes, length) != static_cast<ssize_t>(length)) return Fail("write", path);
    if (::futimens(fd, times) != 0) return Fail("futimens", path);
    if (::fchmod(fd, 0444) != 0) return Fail("fchmod", path);
    if (::close(fd) != 0) return Fail("close", path);
    return true;
  }

  std::string dir_;
  bool withChecks_;
  bool byDescriptor_;
  std::size_t count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const bool withChecks = argc == 4 && std::strcmp(argv[1], "--with-checks") == 0;
  const bool byDescriptor = argc == 4 && std::strcmp(argv[1], "--fd") == 0;
  if (argc != 3 && !withChecks && !byDescriptor) {
    std::fputs("usage: floor_split [--with-checks | --fd] MAILBOX DIR\n", stderr);
    return 2;
  }
  const char* mailbox = argv[argc - 2];
  int in = ::open(mailbox, O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    std::perror(mailbox);
    return 1;
  }
  Splitter splitter(argv[argc - 1], withChecks, byDescriptor);
  // The unwritten bytes are [0, end); a message starts at 0 and runs to the
  // next separator, searched from `scanned` on.
  std::vector<char> buffer(2 * kBlock);
  std::size_t end = 0;
  std::size_t scanned = 0;
  for (bool more = true; more;) {
    if (buffer.size() - end < kBlock) buffer.resize(buffer.size() * 2);
    ssize_t count = ::read(in, buffer.data() + end, kBlock);
    if (count < 0) {
      std::perror(mailbox);
      return 1;
    }
    more = count > 0;
    end += static_cast<std::size_t>(count);
    std::size_t start = 0;
    for (;;) {
      const void* hit =
          scanned + kSeparatorLength <= end
              ? ::memmem(buffer.data() + scanned, end - scanned, kSeparator, kSeparatorLength)
              : nullptr;
      if (hit == nullptr) break;
      std::size_t cut = static_cast<std::size_t>(static_cast<const char*>(hit) - buffer.data()) + 1;
      if (cut > start && !splitter.writeMessage(buffer.data() + start, cut - start)) return 1;
      start = cut;
      scanned = cut;
    }
    // Keep the unfinished message (and a separator that may straddle the block) at the front.
    std::memmove(buffer.data(), buffer.data() + start, end - start);
    end -= start;
    scanned = end >= kSeparatorLength ? end - kSeparatorLength + 1 : 0;
  }
  if (end > 0 && !splitter.writeMessage(buffer.data(), end)) return 1;
  std::printf("%zu\n", splitter.count());
  return 0;
}
