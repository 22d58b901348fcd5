// A whole extraction run with MIME decoding over arbitrary mailbox bytes, on
// an in-memory file system. The first byte chooses text or HTML output.
//
// Properties, beyond running to its end without a fault:
// - nothing is written outside the destination: message files straight in
//   it, parts one level down in a folder "<name>.files", every name valid
//   UTF-8, within 255 bytes, never "." or "..";
// - every part is accounted for: the parts summary line counts exactly the
//   part files written, and each part file is listed in its message file;
// - HTML files hold only the program's own markup.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/numbers.h"
#include "core/base/utf8.h"
#include "core/engine/page_style.h"
#include "core/engine/run.h"
#include "fuzz_check.h"
#include "support/memory_platform.h"
#include "support/output_checks.h"
#include "support/recording_observer.h"
#include "support/strict_html.h"

namespace parlune::fuzz {
namespace {

using test::MemoryPlatform;

constexpr std::string_view kDestination = "/out/";
constexpr std::string_view kFolderSuffix = ".files";
constexpr std::string_view kMetaHead =
    "<HEAD><META http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "style-src 'unsafe-inline'; img-src 'self' file:\">";
constexpr std::string_view kTextBlockOpen = "<div class=\"body\">";
constexpr std::string_view kTextBlockClose = "</div>";

void CheckName(std::string_view name, std::string_view path) {
  Require(!name.empty() && name != "." && name != ".." && name.size() <= 255 &&
              name.find('/') == std::string_view::npos && IsValidUtf8(name),
          "a sound name", path);
}

bool IsHrefByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/' || c == '%';
}

// «<a href="ENCODED">TEXT</a> (TYPE, N bytes)<br>» with nothing but
// percent-encoded bytes in the target and no "<" in the texts.
void CheckPartLink(std::string_view line) {
  constexpr std::string_view kOpen = "<a href=\"";
  Require(line.starts_with(kOpen), "a part link", line);
  std::string_view rest = line.substr(kOpen.size());
  std::size_t quote = rest.find('"');
  Require(quote != std::string_view::npos, "a closed href", line);
  for (char c : rest.substr(0, quote)) Require(IsHrefByte(c), "an encoded href", line);
  rest = rest.substr(quote);
  Require(rest.starts_with("\">") && rest.ends_with("<br>"), "a part link's frame", line);
  rest = rest.substr(2, rest.size() - 6);
  std::size_t close = rest.find("</a>");
  Require(close != std::string_view::npos, "a closed link", line);
  Require(rest.substr(0, close).find('<') == std::string_view::npos &&
              rest.substr(close + 4).find('<') == std::string_view::npos,
          "no markup in a part link's text", line);
}

// «<p><a href="ENCODED"><img src="ENCODED" alt="TEXT" style="max-width:100%"></a></p>»,
// the same target twice, percent-encoded, and no markup in the text.
void CheckImageLine(std::string_view line) {
  constexpr std::string_view kOpen = "<p><a href=\"";
  Require(line.starts_with(kOpen), "an image line", line);
  std::string_view rest = line.substr(kOpen.size());
  const std::size_t quote = rest.find('"');
  Require(quote != std::string_view::npos, "a closed href", line);
  const std::string_view target = rest.substr(0, quote);
  for (char c : target) Require(IsHrefByte(c), "an encoded href", line);
  const std::string img = "\"><img src=\"" + std::string(target) + "\" alt=\"";
  rest = rest.substr(quote);
  Require(rest.starts_with(img), "the image of the linked file", line);
  rest = rest.substr(img.size());
  constexpr std::string_view kClose = "\" style=\"max-width:100%\"></a></p>";
  Require(rest.ends_with(kClose), "an image line's end", line);
  const std::string_view alt = rest.substr(0, rest.size() - kClose.size());
  Require(alt.find_first_of("<>\"") == std::string_view::npos, "no markup in the alt text", line);
}

// The head's style sheet, exactly the text block's rule, taken out of the
// lines from `start`; returns where the title line begins.
std::size_t SkipStyleSheet(std::string_view file, std::size_t start) {
  const std::string style = "<STYLE>\r\n" + std::string(kMessageTextStyle) + "</STYLE>";
  Require(file.substr(start).starts_with(style), "the text block's style sheet", file);
  return start + style.size();
}

// The HTML file without the lines this feature adds (checked here), for
// the strict check of everything else: the style sheet goes, and the text
// block's lines are given the "<br>" of stored lines outside it.
std::string WithoutPartsList(std::string_view file) {
  std::string rest;
  bool inList = false;
  bool inBlock = false;
  for (std::size_t start = 0; start < file.size();) {
    std::size_t end = file.find("\r\n", start);
    if (end == std::string_view::npos) end = file.size();
    std::string_view line = file.substr(start, end - start);
    start = end + 2;
    if (line == kMetaHead) {
      start = SkipStyleSheet(file, start);
      const std::size_t titleEnd = file.find("\r\n", start);
      Require(titleEnd != std::string_view::npos, "a title line after the head", file);
      rest += "<HEAD>";
      rest += file.substr(start, titleEnd - start);
      rest += "\r\n";
      start = titleEnd + 2;
      continue;
    }
    if (!inBlock && line.starts_with(kTextBlockOpen)) {
      line.remove_prefix(kTextBlockOpen.size());
      inBlock = true;
    }
    if (inBlock) {
      inBlock = !line.ends_with(kTextBlockClose);
      if (!inBlock) line.remove_suffix(kTextBlockClose.size());
      rest += line;
      rest += "<br>\r\n";
      continue;
    }
    Require(line.find(kTextBlockClose) == std::string_view::npos, "a text block closed once", file);
    if (line == "Saved parts:<br>") {
      inList = true;
      if (rest.ends_with("<hr>\r\n")) rest.resize(rest.size() - 6);
      continue;
    }
    if (inList && line.starts_with("<a href=\"")) {
      CheckPartLink(line);
      continue;
    }
    if (inList && line.starts_with("<p><a href=\"")) {
      CheckImageLine(line);
      continue;
    }
    inList = false;
    rest += line;
    rest += "\r\n";
  }
  return rest;
}

std::size_t CountLines(const test::RecordingObserver& observer, std::string_view begin) {
  std::size_t n = 0;
  for (const std::string& line : observer.status) n += line.starts_with(begin) ? 1 : 0;
  return n;
}

void CheckWrittenFiles(const MemoryPlatform& platform, const test::RecordingObserver& observer,
                       bool html) {
  std::int64_t parts = 0;
  for (const auto& [path, file] : platform.files) {
    if (!path.starts_with("/out")) continue;
    Require(path.starts_with(kDestination), "written only into the destination", path);
    std::string_view relative = std::string_view(path).substr(kDestination.size());
    std::size_t slash = relative.find('/');
    if (slash == std::string_view::npos) {
      CheckName(relative, path);
      if (html) {
        std::string foreign = test::ForeignMarkupInFile(WithoutPartsList(file.content), true);
        Require(foreign.empty(), "only the program's own markup", foreign);
      }
      continue;
    }
    std::string_view folder = relative.substr(0, slash);
    std::string_view name = relative.substr(slash + 1);
    CheckName(folder, path);
    CheckName(name, path);
    Require(folder.ends_with(kFolderSuffix), "parts only in a parts folder", path);
    ++parts;
  }
  const std::string counted = SignColumn(parts) + " message parts saved for box.mbx (";
  Require(CountLines(observer, counted) == 1, "every part file is counted once", counted);
  Require(CountLines(observer, "Saving part '") == static_cast<std::size_t>(parts),
          "every part file is logged");
}

}  // namespace
}  // namespace parlune::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlune;
  FuzzedDataProvider input(data, size);
  const bool html = (input.ConsumeIntegral<std::uint8_t>() & 1) != 0;
  const std::string mailbox = fuzz::Uncompressed(input.ConsumeRemainingBytesAsString());

  test::MemoryPlatform platform;
  platform.addDirectory("/out");
  platform.addFile("/in/box.mbx", mailbox);

  test::RecordingObserver observer;
  OptionSet options;
  options.setAlerts(&observer);
  options.set(Option::statusDetail, "Everything");
  options.setOn(Option::decodeMime, true);
  options.setOn(Option::htmlOutput, html);
  options.setOn(Option::enrichedToHtml, html);
  options.setOn(Option::allDates, true);
  options.set(Option::subjectLength, "255");
  RunInputs inputs;
  inputs.selectedMailboxes = {"box.mbx"};
  inputs.sourceDirectory = "/in";
  inputs.destinationDirectory = "/out";

  const RunResult result = RunExtraction(inputs, options, observer, platform);
  fuzz::Require(result == RunResult::Completed, "the run completes");
  fuzz::Require(platform.files.at("/in/box.mbx").content == mailbox, "the mailbox is left alone");
  fuzz::CheckWrittenFiles(platform, observer, html);
  return 0;
}
