// The floor of adding lines to pages already written: the least work that
// any pass after the message loop can take, page by page.
//
// Writes PAGES files of SIZE bytes (names as long as a list archive's, all
// in one folder), waits until they are on disk, then times two passes over
// them on one thread and on two, the threads taking pages from a shared
// counter:
//
//   touch  open, one pwrite at the end, close: the least that any change
//          to a written file costs;
//   fill   open, fstat, a pwrite at the end and one near the top, futimens,
//          fchmod, close: what the navigation pass does to each page.
//
// The files are written anew before each pass, into DIR (which must exist,
// on the disk to measure), and left there.
//
//   navigation_floor DIR [PAGES [SIZE]]     defaults: 11424 pages of 4600 bytes
//
// Prints the milliseconds of each pass.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

enum class Pass { Touch, Fill };

std::string PagePath(const std::string& dir, int page) {
  char name[128];
  std::snprintf(name, sizeof name,
                "/Re  [users] FPGA image mismatch buffer %05d (Priya Natarajan).htm", page);
  return dir + name;
}

bool WritePages(const std::string& dir, int pages, std::size_t size) {
  const std::string content(size, 'x');
  for (int page = 0; page < pages; ++page) {
    const std::string path = PagePath(dir, page);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, content.data(), size) != static_cast<ssize_t>(size) ||
        ::close(fd) != 0) {
      std::perror(path.c_str());
      return false;
    }
  }
  ::sync();  // the pass starts with nothing left to write back
  return true;
}

// One page's pass; the two writes are as long as a list archive's lines.
bool PassOverPage(const std::string& path, Pass pass, std::size_t size) {
  static const std::string kLine(1200, 'n');
  static const timespec kTimes[2] = {{1400000000, 0}, {1400000000, 0}};
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool done = true;
  if (pass == Pass::Touch) {
    done = ::pwrite(fd, kLine.data(), 400, static_cast<off_t>(size)) == 400;
  } else {
    struct stat st {};
    done = ::fstat(fd, &st) == 0 && ::pwrite(fd, kLine.data(), 1100, st.st_size) == 1100 &&
           ::pwrite(fd, kLine.data(), 900, 1139) == 900 && ::futimens(fd, kTimes) == 0 &&
           ::fchmod(fd, 0444) == 0;
  }
  return ::close(fd) == 0 && done;
}

// Milliseconds, or a negative number when a page failed.
double TimePass(const std::string& dir, int pages, std::size_t size, Pass pass, int threads) {
  std::vector<std::string> paths;
  for (int page = 0; page < pages; ++page) paths.push_back(PagePath(dir, page));
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    for (int page; (page = next.fetch_add(1)) < pages;)
      if (!PassOverPage(paths[static_cast<std::size_t>(page)], pass, size)) failed = true;
  };
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> others;
  for (int t = 1; t < threads; ++t) others.emplace_back(work);
  work();
  for (std::thread& t : others) t.join();
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  return failed ? -1 : took.count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fputs("usage: navigation_floor DIR [PAGES [SIZE]]\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  const int pages = argc > 2 ? std::atoi(argv[2]) : 11424;
  const std::size_t size = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 4600;
  if (pages <= 0 || size < 2048) {
    std::fputs("navigation_floor: PAGES must be positive and SIZE at least 2048\n", stderr);
    return 2;
  }
  const struct {
    Pass pass;
    const char* what;
  } passes[] = {{Pass::Touch, "touch (open, pwrite, close)"},
                {Pass::Fill, "fill (open, fstat, 2 pwrite, futimens, fchmod, close)"}};
  for (const auto& p : passes) {
    for (int threads = 1; threads <= 2; ++threads) {
      if (!WritePages(dir, pages, size)) return 1;
      const double ms = TimePass(dir, pages, size, p.pass, threads);
      if (ms < 0) {
        std::fprintf(stderr, "navigation_floor: a page of %s failed\n", p.what);
        return 1;
      }
      std::printf("%-55s %d thread%s  %7.1f ms  %5.2f us/page\n", p.what, threads,
                  threads == 1 ? " " : "s", ms, 1000 * ms / pages);
    }
  }
  return 0;
}
