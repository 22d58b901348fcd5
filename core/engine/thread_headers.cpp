// Reading the thread fields costs one look at the first letter of each
// header line, and nothing at all when the options do not ask for them.
#include "core/engine/thread_headers.h"

#include <algorithm>
#include <utility>

namespace parlune {
namespace {

// Field names are ASCII: no locale enters.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A field name compared without regard to case, the colon included.
bool HasFieldName(std::string_view line, std::string_view name) {
  if (line.size() < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (LowerAscii(line[i]) != name[i]) return false;
  return true;
}

bool IsFoldedLine(std::string_view line) {
  return !line.empty() && (line.front() == ' ' || line.front() == '\t');
}

// The field the line opens, and where its value begins; the first
// occurrence of each field counts.
std::string ThreadFieldTexts::*OpenedField(const ThreadFieldTexts& fields, std::string_view line,
                                           std::size_t& start) {
  struct Field {
    std::string_view name;
    std::string ThreadFieldTexts::*text;
  };
  static constexpr Field kFields[] = {{"message-id:", &ThreadFieldTexts::messageId},
                                      {"in-reply-to:", &ThreadFieldTexts::inReplyTo},
                                      {"references:", &ThreadFieldTexts::references},
                                      {"date:", &ThreadFieldTexts::date},
                                      {"x-gmail-labels:", &ThreadFieldTexts::gmailLabels}};
  const char first = LowerAscii(line.front());
  for (const Field& field : kFields) {
    if (first != field.name.front() || !HasFieldName(line, field.name)) continue;
    if (!(fields.*field.text).empty()) return nullptr;
    start = field.name.size();
    return field.text;
  }
  return nullptr;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool ReadsThreadHeaders(const OptionSet& options) { return options.isOn(Option::indexPages); }

void ExamineThreadHeaderLine(MessageRecord& message, std::string_view line) {
  ThreadFieldTexts& fields = message.threadFields;
  if (fields.headerEnded) return;
  if (line.empty()) {
    fields.headerEnded = true;
    return;
  }
  if (IsFoldedLine(line)) {
    if (fields.current != nullptr) {
      (fields.*fields.current) += ' ';
      (fields.*fields.current) += line;
    }
    return;
  }
  std::size_t start = 0;
  fields.current = OpenedField(fields, line, start);
  if (fields.current != nullptr) {
    (fields.*fields.current) += ' ';  // an empty field still counts as seen
    (fields.*fields.current) += line.substr(start);
  }
}

namespace {

// Calls `take` with what stands between each "<" and its ">", as it stands.
template <typename Take>
void ForEachBracketed(std::string_view text, Take take) {
  for (std::size_t open = text.find('<'); open != std::string_view::npos;
       open = text.find('<', open + 1)) {
    const std::size_t close = text.find('>', open + 1);
    if (close == std::string_view::npos) break;
    // A "<" inside the brackets starts the identifier again.
    const std::size_t reopened = text.rfind('<', close);
    take(text.substr(reopened + 1, close - reopened - 1));
    open = close;
  }
}

// Identifiers seldom hold blanks (folding puts them between identifiers).
void AppendTrimmedId(std::string& out, std::string_view text) {
  if (std::none_of(text.begin(), text.end(), IsBlank)) {
    out += text;
    return;
  }
  for (char c : text)
    if (!IsBlank(c)) out += c;
}

// The keys packed as ThreadKeys keeps them, with no list of their own on
// the way: this runs for every message.
class KeysPacker {
 public:
  // The first identifier in `field`; the whole field, trimmed, when it has
  // none in brackets.
  void addOwn(std::string_view field) {
    ForEachBracketed(field, [this](std::string_view id) {
      if (ids_.empty()) AppendTrimmedId(ids_, id);
    });
    if (ids_.empty()) AppendTrimmedId(ids_, field);
    ownSize_ = ids_.size();
    ids_ += ' ';
  }
  // The identifiers in `field` (only the first, when `firstOnly`), each
  // but the message's own; false when the field has none at all.
  bool addReferences(std::string_view field, bool firstOnly) {
    bool found = false;
    ForEachBracketed(field, [&](std::string_view id) {
      if (found && firstOnly) return;
      const std::size_t start = ids_.size();
      AppendTrimmedId(ids_, id);
      if (ids_.size() == start) return;
      found = true;
      if (ids_.size() - start == ownSize_ && ids_.compare(start, ownSize_, ids_, 0, ownSize_) == 0)
        ids_.resize(start);
      else
        ids_ += ' ';
    });
    return found;
  }
  ThreadKeys keys() && {
    // No identifier at all: no keys.
    if (ownSize_ == 0 && ids_.size() == 1) return ThreadKeys{};
    return ThreadKeys::fromPacked(ids_);
  }

 private:
  std::string ids_;
  std::size_t ownSize_ = 0;
};

}  // namespace

std::vector<std::string> MessageIdsIn(std::string_view text) {
  std::vector<std::string> ids;
  ForEachBracketed(text, [&ids](std::string_view bracketed) {
    std::string id;
    AppendTrimmedId(id, bracketed);
    if (!id.empty()) ids.push_back(std::move(id));
  });
  return ids;
}

std::optional<int> ZoneMinutesOf(std::string_view date) {
  std::size_t end = date.find_last_not_of(" \t");
  if (end == std::string_view::npos) return std::nullopt;
  std::size_t start = date.find_last_of(" \t", end);
  std::string_view zone = date.substr(start == std::string_view::npos ? 0 : start + 1,
                                      end - (start == std::string_view::npos ? 0 : start + 1) + 1);
  if (zone.size() == 5 && (zone[0] == '+' || zone[0] == '-')) {
    int hhmm = 0;
    for (char c : zone.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      hhmm = hhmm * 10 + (c - '0');
    }
    const int minutes = hhmm / 100 * 60 + hhmm % 100;
    return zone[0] == '-' ? -minutes : minutes;
  }
  // The zone names of older mail.
  static constexpr std::pair<std::string_view, int> kNamed[] = {
      {"UT", 0},     {"GMT", 0},    {"Z", 0},      {"EST", -300}, {"EDT", -240}, {"CST", -360},
      {"CDT", -300}, {"MST", -420}, {"MDT", -360}, {"PST", -480}, {"PDT", -420}};
  for (const auto& [name, minutes] : kNamed)
    if (zone == name) return minutes;
  return std::nullopt;
}

// Some mailers write the identifier without its brackets. In-Reply-To
// counts only where References names nothing; a message never answers
// itself.
ThreadKeys ThreadKeysOf(const ThreadFieldTexts& fields) {
  KeysPacker packer;
  packer.addOwn(fields.messageId);
  if (!packer.addReferences(fields.references, false)) packer.addReferences(fields.inReplyTo, true);
  return std::move(packer).keys();
}

ThreadKeys::ThreadKeys(std::string_view messageId, const std::vector<std::string>& references) {
  if (messageId.empty() && references.empty()) return;
  std::size_t size = messageId.size() + 1;
  for (const std::string& id : references) size += id.size() + 1;
  ids_.reserve(size);
  ids_ += messageId;
  ids_ += ' ';
  for (const std::string& id : references) {
    ids_ += id;
    ids_ += ' ';
  }
}

ThreadKeys ThreadKeys::fromPacked(std::string_view packed) {
  ThreadKeys keys;
  keys.ids_ = packed;
  return keys;
}

std::string_view ThreadKeys::messageId() const {
  return std::string_view(ids_).substr(0, ids_.find(' '));
}

bool ThreadKeys::hasReferences() const {
  const std::size_t end = ids_.find(' ');
  return end != std::string::npos && end + 1 < ids_.size();
}

std::vector<std::string_view> ThreadKeys::references() const {
  std::vector<std::string_view> references;
  std::string_view rest(ids_);
  const std::size_t own = rest.find(' ');
  if (own == std::string_view::npos) return references;
  rest.remove_prefix(own + 1);
  while (!rest.empty()) {
    const std::size_t end = rest.find(' ');
    references.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  return references;
}

}  // namespace parlune
