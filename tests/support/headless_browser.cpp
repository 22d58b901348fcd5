/*
 * Runs a harness page in headless Chromium and returns what it printed. RunHarness builds one
 * shell command from Browser's path, the profile folder and FileUrl's URL, reads the dumped page
 * through a pipe, and cuts out the text between the first output marker and the first closing pre
 * tag.
 */
#include "support/headless_browser.h"

#include <cstdio>
#include <filesystem>

#include "core/engine/file_uri.h"

namespace parlune::test {

namespace fs = std::filesystem;

std::string Browser() {
  for (const char* name : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (fs::exists(name)) return name;
  return "";
}

std::string FileUrl(const std::string& path) {
  std::string url = "file://";
  for (const auto& part : fs::path(path)) {
    if (part == "/") continue;
    url += "/" + PercentEncoded(part.string());
  }
  return url;
}

std::string RunHarness(const std::string& harness, const std::string& profile, int budgetMs) {
  std::string command = Browser() +
                        " --headless --no-sandbox --disable-gpu --allow-file-access-from-files"
                        " --user-data-dir='" +
                        profile + "' --virtual-time-budget=" + std::to_string(budgetMs) +
                        " --dump-dom '" + FileUrl(harness) + "' 2>/dev/null";
  std::string dom;
  FILE* pipe = popen(command.c_str(), "r");
  // When the pipe cannot be opened the result is "", as for a page with no output.
  if (pipe == nullptr) return "";
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) dom.append(buffer, n);
  pclose(pipe);
  const std::string open = "<pre id=\"out\">";
  auto start = dom.find(open);
  auto end = dom.find("</pre>");
  if (start == std::string::npos || end == std::string::npos) return dom;
  return dom.substr(start + open.size(), end - start - open.size());
}

}  // namespace parlune::test
