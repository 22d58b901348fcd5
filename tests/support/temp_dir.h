// A fresh directory under the system's temporary directory, removed with
// everything in it (read-only files included) when the object goes away.
#pragma once

#include <string>

namespace parlune::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory's path, without a trailing "/".
  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes `content` to path() + "/" + name and returns that path.
  std::string write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Creates or replaces a file with `content`.
void WriteWholeFile(const std::string& path, const std::string& content);

}  // namespace parlune::test
