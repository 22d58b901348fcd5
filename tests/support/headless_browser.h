// Runs a page in headless Chromium and reads back what its script wrote:
// the browser tests open the pages a run wrote from disk, as a reader would.
#pragma once

#include <string>

namespace parlune::test {

// The Chromium executable, or "" when none is installed.
std::string Browser();

// A file: URL for an absolute path, every step percent-encoded.
std::string FileUrl(const std::string& path);

// Loads `harness` with file access, lets its script run for up to
// `budgetMs` of virtual time, and returns the text of its <pre id="out">
// (the whole page when there is none).
std::string RunHarness(const std::string& harness, const std::string& profile, int budgetMs);

}  // namespace parlune::test
