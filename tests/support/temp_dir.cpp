/*
 * Creates a unique directory with mkdtemp and removes it in the destructor. WriteWholeFile and
 * ReadWholeFile move whole files in binary mode, so CR LF line ends pass through unchanged.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace parlune::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "parlune-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  namespace fs = std::filesystem;
  // Owner permissions are added to each entry first so remove_all can delete read-only files.
  // Errors go to ec instead of being thrown, and the loop stops at the first error.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
  std::string p = file(name);
  WriteWholeFile(p, content);
  return p;
}

void WriteWholeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace parlune::test
