// Thread fields read from arbitrary headers (messages separated by an empty
// line), then threading by identifiers and by subjects, the index's thread
// and date orders and each page's neighbours.
//
// Properties: no fault and no undefined behaviour; an identifier holds no
// blank, and a referenced one no angle bracket either; a message never
// answers itself; the parents form a forest (following them from any message ends within as many
// steps as there are messages); the thread order lists every message once, each one at most one
// level below the one before it; a page answers the message its thread says, and lists it among
// that message's replies; the orders by date and by thread each give every page a chain of
// neighbours.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/index_threads.h"
#include "core/engine/message_navigation.h"
#include "core/engine/message_threads.h"
#include "core/engine/thread_headers.h"
#include "fuzz_check.h"

namespace {

using namespace parlune;
using fuzz::Require;

struct Header {
  ThreadFieldTexts fields;
  std::string subjectLine = "No Subject";
};

std::vector<Header> HeadersOf(std::string_view text) {
  std::vector<Header> headers(1);
  MessageRecord message;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    message.threadFields = std::move(headers.back().fields);
    ExamineThreadHeaderLine(message, line);
    headers.back().fields = std::move(message.threadFields);
    if (line.starts_with("Subject:")) headers.back().subjectLine = std::string(line);
    if (line.empty() && headers.size() < 200) headers.emplace_back();
  }
  return headers;
}

void CheckForest(const std::vector<std::size_t>& parents) {
  const std::size_t n = parents.size();
  for (std::size_t i = 0; i < n; ++i) {
    Require(parents[i] == kNoParent || (parents[i] < n && parents[i] != i),
            "a parent is another listed message");
    std::size_t at = i;
    for (std::size_t steps = 0; at != kNoParent; ++steps) {
      Require(steps <= n, "following parents ends");
      at = parents[at];
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<Header> headers = HeadersOf(text);

  std::vector<IndexEntry> entries;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    IndexEntry entry;
    entry.fileName = std::to_string(i) + ".htm";
    entry.subjectLine = headers[i].subjectLine;
    entry.threadKeys = ThreadKeysOf(headers[i].fields);
    // A Message-ID without brackets is taken as it stands, blanks removed.
    const std::string_view own = entry.threadKeys.messageId();
    for (char c : own) Require(c != ' ' && c != '\t', "no blank in an id");
    for (const std::string_view id : entry.threadKeys.references()) {
      Require(!id.empty() && id != own, "a reference to another message", id);
      for (char c : id) Require(c != '<' && c != '>' && c != ' ' && c != '\t', "a bare id", id);
    }
    // Dates from the input's own bytes, so that orders by date vary.
    entry.date.year = static_cast<std::int16_t>(2000 + (i * 7 + size) % 3);
    entry.date.month = 1;
    entry.date.day = static_cast<std::int16_t>(1 + (i * 13 + size) % 28);
    if (const auto zone = ZoneMinutesOf(headers[i].fields.date)) entry.zoneMinutes = *zone;
    entries.push_back(std::move(entry));
  }

  std::vector<ThreadInput> inputs;
  for (const IndexEntry& entry : entries) inputs.push_back({&entry.threadKeys, entry.subjectLine});
  const std::vector<std::size_t> parents = ThreadParents(inputs);
  Require(parents.size() == entries.size(), "a parent for every message");
  CheckForest(parents);
  CheckForest(SubjectParents(inputs));

  const std::vector<ThreadedEntry> order = ThreadOrder(entries);
  Require(order.size() == entries.size(), "the thread order lists every message");
  std::vector<bool> seen(entries.size(), false);
  for (std::size_t k = 0; k < order.size(); ++k) {
    Require(!seen[order[k].entry], "listed once");
    seen[order[k].entry] = true;
    Require(k == 0 ? order[k].depth == 0 : order[k].depth <= order[k - 1].depth + 1,
            "one level at most below the message before");
  }

  const std::vector<PageNeighbours> all = NeighboursOf(entries);
  std::size_t firstByDate = 0, firstInThreads = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const PageNeighbours& n = all[i];
    Require(n.answers == parents[i], "a page answers the message its thread says");
    if (n.answers != PageNeighbours::kNone) {
      const auto& replies = all[n.answers].replies;
      Require(std::find(replies.begin(), replies.end(), i) != replies.end(),
              "a reply is listed by the message it answers");
    }
    if (n.later != PageNeighbours::kNone) Require(all[n.later].earlier == i, "dates chain");
    if (n.nextInThread != PageNeighbours::kNone)
      Require(all[n.nextInThread].previousInThread == i, "threads chain");
    firstByDate += n.earlier == PageNeighbours::kNone;
    firstInThreads += n.previousInThread == PageNeighbours::kNone;
  }
  Require(firstByDate == 1, "one first page by date");
  Require(firstInThreads >= 1, "every thread has a first page");
  return 0;
}
