/*
 * Helpers for checking a run's output against its mailbox: options that make a run write the
 * mailbox back whole, the normalised mailbox such a run should give back, the file paths read from
 * its status lines, and a check of file names. ConservedMailbox normalises line ends and then uses
 * a separator test written out from the format to decide whether an empty first line is expected.
 */
#include "support/output_checks.h"

#include <algorithm>
#include <array>

namespace parlune::test {
namespace {

// The separator rule as the mailbox format states it, written out here
// rather than taken from the engine: case-sensitive, anywhere in the line,
// "From " and "@" and ":", one of the month and one of the weekday
// abbreviations.
bool IsSeparatorByTheFormat(std::string_view line) {
  static const std::array<std::vector<std::string_view>, 5> kNeeded = {{
      {"From "},
      {"@"},
      {":"},
      {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
      {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"},
  }};
  // Each group needs one of its pieces somewhere in the line: "From a@b Mon Jan 1 00:00" passes.
  return std::all_of(kNeeded.begin(), kNeeded.end(), [line](const auto& anyOf) {
    return std::any_of(anyOf.begin(), anyOf.end(), [line](std::string_view piece) {
      return line.find(piece) != std::string_view::npos;
    });
  });
}

}  // namespace

void SetConservingOptions(OptionSet& options) {
  options.setOn(Option::htmlOutput, false);
  options.setOn(Option::stripEnrichedText, false);
  options.setOn(Option::keepEntireHeader, true);
  options.setOn(Option::allDates, true);
  options.set(Option::statusDetail, "Everything");
}

std::string WithLineEndsNormalised(std::string_view mailbox) {
  std::string out;
  out.reserve(mailbox.size() + mailbox.size() / 8 + 2);
  for (std::size_t i = 0; i < mailbox.size(); ++i) {
    if (mailbox[i] != '\r' && mailbox[i] != '\n') {
      out += mailbox[i];
      continue;
    }
    out += "\r\n";
    // CR LF is consumed as one end, so "a\rb\n" gives "a\r\nb\r\n" and "\r\r" gives two ends.
    if (mailbox[i] == '\r' && i + 1 < mailbox.size() && mailbox[i + 1] == '\n') ++i;
  }
  if (!mailbox.empty() && !out.ends_with("\r\n")) out += "\r\n";
  return out;
}

std::string ConservedMailbox(std::string_view mailbox) {
  std::string normalised = WithLineEndsNormalised(mailbox);
  if (normalised.empty()) return normalised;
  for (std::size_t start = 0; start < normalised.size();) {
    // The normalised text ends with CR LF, so each search finds one.
    const std::size_t end = normalised.find("\r\n", start);
    if (IsSeparatorByTheFormat(std::string_view(normalised).substr(start, end - start)))
      return normalised;
    start = end + 2;
  }
  return "\r\n" + normalised;
}

std::vector<std::string> SavedPaths(const std::vector<std::string>& status) {
  constexpr std::string_view kSaving = "Saving '";
  std::vector<std::string> paths;
  for (const std::string& line : status) {
    if (line.starts_with(kSaving) && line.ends_with("'"))
      paths.push_back(line.substr(kSaving.size(), line.size() - kSaving.size() - 1));
  }
  return paths;
}

std::string BadFileName(std::string_view name) {
  if (name.empty()) return "empty name";
  if (name == "." || name == "..") return "the name " + std::string(name);
  if (name.size() > 253) return "longer than 253: " + std::to_string(name.size());
  for (char c : name) {
    // The mask reports a byte above 127 as 128 to 255 rather than a negative code; the first bad
    // character decides.
    if (c < 32 || c > 126) return "not printable ASCII: code " + std::to_string(c & 0xff);
    if (c == '/') return "holds a slash";
  }
  return "";
}

}  // namespace parlune::test
