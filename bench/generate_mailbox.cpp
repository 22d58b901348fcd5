// Writes a seeded, realistic mailbox for the benchmarks.
//
// The same seed and parameters always give the same bytes. Messages follow
// one another as a mail client of the nineties stored them: CR LF lines, a
// separator line "From addr@host Www Mmm dd hh:mm:ss yyyy" before each
// message, Received:/Date:/To:/From:/Subject:/Cc: headers (To and Cc blocks
// with continuation lines), sometimes X-Sender:, X-Mailer: and
// X-Attachments:, a "Status: " line that ends the header, and a body of
// wrapped text with quoted lines in replies, web addresses, some enriched
// text and some "Attachment Converted:" lines. Subjects come from threads:
// replies carry "Re: " chains, and a few subjects recur in every thread
// ("Lunch?", "Meeting"). After the ordinary messages comes a tail of large
// messages, the last and largest one 4 MB.
//
//   generate_mailbox --size BYTES [--seed N] [--replies F] [--no-tail] OUT
//   generate_mailbox --messages N [--seed N] [--replies F] [--no-tail] OUT
//   generate_mailbox --same-name N [--seed N] OUT
//
// --replies is the share of ordinary messages that answer an earlier one
// (0.4 by default). --same-name writes N small messages that all get the
// same file name under the default options (one subject, one sender).
// No separator-looking line ever stands inside a message, so every splitter
// that splits at lines beginning with "From " finds the same messages.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace {

// splitmix64: small, fast and the same on every platform and library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // 0 .. n-1
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  std::size_t between(std::size_t low, std::size_t high) { return low + below(high - low + 1); }
  bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }
  template <typename Table>
  std::string_view pick(const Table& table) {
    return table[below(table.size())];
  }

 private:
  std::uint64_t state_;
};

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed",
                                                       "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 24> kFirstNames = {
    "John",  "Mary",   "Peter",  "Susan", "David",  "Linda",   "Robert", "Karen",
    "James", "Helen",  "Thomas", "Anne",  "Walter", "Ruth",    "George", "Alice",
    "Frank", "Martha", "Joseph", "Grace", "Henry",  "Dorothy", "Carl",   "Irene"};
constexpr std::array<std::string_view, 24> kLastNames = {
    "Smith", "Jones", "Miller", "Brown",  "Wilson",   "Taylor", "Clark",   "Walker",
    "Hall",  "Young", "King",   "Wright", "Lopez",    "Hill",   "Scott",   "Green",
    "Adams", "Baker", "Nelson", "Carter", "Mitchell", "Perez",  "Roberts", "Turner"};
constexpr std::array<std::string_view, 12> kHosts = {
    "cs.example.edu",    "mail.example.com",  "acme.example.net", "physics.example.edu",
    "lists.example.org", "sales.example.com", "hq.example.gov",   "pop.example.net",
    "news.example.org",  "lab.example.edu",   "corp.example.com", "home.example.net"};
constexpr std::array<std::string_view, 8> kMailers = {
    "Eudora Pro 3.0",
    "Eudora Light 1.5.4",
    "QUALCOMM Windows Eudora Version 3.0.1",
    "Pegasus Mail for Windows (v2.42)",
    "Microsoft Exchange Server Internet Mail Connector",
    "Mozilla 3.01 (Win95; I)",
    "Z-Mail (3.2.1 10oct95)",
    "ELM [version 2.4 PL24]"};
constexpr std::array<std::string_view, 16> kTopics = {
    "budget",  "meeting",  "schedule", "report",  "proposal", "conference", "server", "network",
    "printer", "contract", "travel",   "seminar", "deadline", "release",    "survey", "workshop"};
constexpr std::array<std::string_view, 16> kTopicWords = {
    "for next week", "draft",        "update",   "question",   "minutes", "changes",
    "is down again", "revised",      "agenda",   "follow-up",  "request", "summary",
    "status",        "and the plan", "problems", "in the fall"};
// Subjects that recur in many unrelated threads.
constexpr std::array<std::string_view, 6> kCommonSubjects = {"Lunch?",   "Meeting", "Hello",
                                                             "Question", "FYI",     "Thanks"};
constexpr std::array<std::string_view, 64> kWords = {
    "the",      "of",      "and",     "to",      "in",       "that",    "is",      "for",
    "it",       "as",      "was",     "with",    "be",       "on",      "not",     "he",
    "this",     "are",     "or",      "his",     "by",       "had",     "at",      "but",
    "we",       "you",     "have",    "which",   "one",      "were",    "all",     "they",
    "there",    "been",    "if",      "more",    "when",     "will",    "would",   "who",
    "so",       "no",      "about",   "report",  "numbers",  "meeting", "friday",  "office",
    "please",   "send",    "copy",    "version", "attached", "thanks",  "project", "week",
    "tomorrow", "morning", "problem", "machine", "printer",  "budget",  "agree",   "later"};
constexpr std::array<std::string_view, 8> kAttachmentNames = {
    "report.doc", "budget.xls", "photo.gif", "minutes.txt",
    "slides.ppt", "data.zip",   "scan.jpg",  "letter.wpd"};
constexpr std::array<std::string_view, 6> kEnrichedLines = {
    "<bold>Please read this before the meeting.</bold>",
    "<italic>All numbers are preliminary.</italic>",
    "<underline>Deadline:</underline> Friday noon",
    "<fixed>  item      cost     total</fixed>",
    "<center><bigger>Annual Picnic</bigger></center>",
    "<excerpt>As agreed, the <bold>final</bold> version goes out Monday.</excerpt>"};

constexpr std::string_view kCrLf = "\r\n";
constexpr std::size_t kLargestMessage = 4u << 20;

struct Person {
  std::string name;
  std::string address;
};

struct Thread {
  std::string subject;
  std::vector<std::size_t> people;  // indexes into the people list
  int depth = 0;                    // replies so far, for "Re: Re: " chains
};

// Days since 1970-01-01 to a civil date, and back.
struct CivilDate {
  int year, month, day;
};

CivilDate CivilFromDays(std::int64_t z) {
  z += 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = yoe + era * 400;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

class MailboxWriter {
 public:
  MailboxWriter(std::FILE* out, std::uint64_t seed, double replies)
      : out_(out), random_(seed), replies_(replies) {
    for (std::string_view first : kFirstNames)
      for (std::string_view last : kLastNames) {
        std::string address(1, first[0]);
        address += last;
        address += '@';
        address += random_.pick(kHosts);
        for (char& c : address)
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        people_.push_back({std::string(first) + " " + std::string(last), address});
      }
  }

  // Bytes produced so far, flushed or not.
  std::uint64_t written() const { return written_ + buffer_.size(); }

  // The share of replies is exact: message n is a reply when the count of
  // replies due by n grows there.
  void ordinaryMessage() {
    ++ordinaryCount_;
    bool reply =
        static_cast<std::uint64_t>(static_cast<double>(ordinaryCount_) * replies_) >
            static_cast<std::uint64_t>(static_cast<double>(ordinaryCount_ - 1) * replies_) &&
        !threads_.empty();
    Thread& thread = reply ? threads_[random_.below(threads_.size())] : newThread();
    std::size_t sender = thread.people[random_.below(thread.people.size())];
    std::string subject = thread.subject;
    if (reply) {
      ++thread.depth;
      subject = ReplySubject(subject, thread.depth);
    }
    beginMessage(sender);
    headers(sender, thread, subject, random_.chance(0.04));
    body(reply, random_.between(3, 12) + (random_.chance(0.15) ? random_.between(20, 150) : 0));
    flushIfFull();
  }

  // A message whose body is `bytes` long, in base64-looking lines: a converted
  // attachment pasted into the text.
  void largeMessage(std::size_t bytes) {
    Thread thread{"Scanned documents " + std::to_string(++largeCount_),
                  {random_.below(people_.size())}};
    beginMessage(thread.people[0]);
    headers(thread.people[0], thread, thread.subject, false);
    static constexpr char kBase64[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t produced = 0; produced < bytes; produced += 78) {
      for (int i = 0; i < 76; ++i) buffer_ += kBase64[random_.below(64)];
      buffer_ += kCrLf;
      flushIfFull();
    }
  }

  // One subject and one sender for every message: each gets the same file name.
  void sameNameMessage() {
    Thread thread{"Weekly status report", {0}};
    fixedFrom_ = true;
    beginMessage(0);
    headers(0, thread, thread.subject, false);
    body(false, 6);
    flushIfFull();
  }

  void finish() {
    flush();
    std::fflush(out_);
  }

 private:
  static std::string ReplySubject(const std::string& subject, int depth) {
    if (depth % 9 == 4) return "RE: " + subject;
    if (depth % 5 == 3) return "Re: Re: " + subject;
    return "Re: " + subject;
  }

  Thread& newThread() {
    Thread thread;
    // Every reply to a common subject links from every message that has it,
    // so they stay rare.
    if (random_.chance(0.002)) {
      thread.subject = random_.pick(kCommonSubjects);
    } else {
      thread.subject = std::string(random_.pick(kTopics)) + " " +
                       std::string(random_.pick(kTopicWords)) + " (" +
                       std::to_string(++threadCount_) + ")";
      thread.subject[0] = static_cast<char>(thread.subject[0] - 32);
    }
    std::size_t members = random_.between(2, 6);
    for (std::size_t i = 0; i < members; ++i)
      thread.people.push_back(random_.below(people_.size()));
    threads_.push_back(std::move(thread));
    if (threads_.size() > 400) threads_.pop_front();  // replies answer recent threads
    return threads_.back();
  }

  void line(std::string_view text) {
    buffer_ += text;
    buffer_ += kCrLf;
  }

  // Advances the clock and writes the separator line.
  void beginMessage(std::size_t sender) {
    clock_ += 60 + static_cast<std::int64_t>(random_.below(4 * 3600));
    std::int64_t days = clock_ / 86400;
    std::int64_t seconds = clock_ % 86400;
    date_ = CivilFromDays(days);
    weekday_ = static_cast<int>((days + 4) % 7);  // 1970-01-01 was a Thursday
    hour_ = static_cast<int>(seconds / 3600);
    minute_ = static_cast<int>(seconds / 60 % 60);
    second_ = static_cast<int>(seconds % 60);
    char text[128];
    std::snprintf(text, sizeof text, "From %s %s %s %2d %02d:%02d:%02d %d",
                  people_[sender].address.c_str(), kWeekdays[weekday_].data(),
                  kMonths[date_.month - 1].data(), date_.day, hour_, minute_, second_, date_.year);
    line(text);
  }

  std::string dateField() const {
    char text[96];
    std::snprintf(text, sizeof text, "%s, %02d %s %d %02d:%02d:%02d -0500",
                  kWeekdays[weekday_].data(), date_.day, kMonths[date_.month - 1].data(),
                  date_.year, hour_, minute_, second_);
    return text;
  }

  // "John Smith" <jsmith@host>, jsmith@host (John Smith), John Smith <jsmith@host> or bare.
  std::string fromValue(std::size_t who) {
    const Person& p = people_[who];
    switch (fixedFrom_ ? 0 : random_.below(4)) {
      case 0:
        return "\"" + p.name + "\" <" + p.address + ">";
      case 1:
        return p.address + " (" + p.name + ")";
      case 2:
        return p.name + " <" + p.address + ">";
      default:
        return p.address;
    }
  }

  // "Field: a, b,", then continuation lines that begin with blanks.
  void addressBlock(std::string_view field, std::size_t count) {
    std::string text(field);
    for (std::size_t i = 0; i < count; ++i) {
      const Person& p = people_[random_.below(people_.size())];
      std::string entry = p.name + " <" + p.address + ">" + (i + 1 < count ? "," : "");
      if (text.size() + entry.size() > 72 && text.size() > field.size()) {
        line(text);
        text = "        ";
      }
      text += (text.back() == ' ' ? "" : " ") + entry;
    }
    line(text);
  }

  void headers(std::size_t sender, const Thread& thread, const std::string& subject,
               bool noStatus) {
    std::string date = dateField();
    line("Received: from " + std::string(random_.pick(kHosts)) + " by " +
         std::string(random_.pick(kHosts)) + " (8.6.12/8.6.9) with SMTP id AA" +
         std::to_string(10000 + random_.below(90000)) + "; " + date);
    if (random_.chance(0.2)) line("X-Sender: " + people_[sender].address);
    line("Date: " + date);
    addressBlock("To:", random_.chance(0.3) ? random_.between(2, 9) : 1);
    line("From: " + fromValue(sender));
    line("Subject: " + subject);
    if (thread.people.size() > 2 && random_.chance(0.35))
      addressBlock("Cc:", random_.between(1, 6));
    if (random_.chance(0.5)) line("X-Mailer: " + std::string(random_.pick(kMailers)));
    line("Message-Id: <" + std::to_string(random_.next() % 1000000000) + "@" +
         std::string(random_.pick(kHosts)) + ">");
    line("Mime-Version: 1.0");
    line("Content-Type: text/plain; charset=\"us-ascii\"");
    if (random_.chance(0.03))
      line("X-Attachments: C:\\EUDORA\\ATTACH\\" + std::string(random_.pick(kAttachmentNames)) +
           "; C:\\EUDORA\\ATTACH\\" + std::string(random_.pick(kAttachmentNames)) + ";");
    // A few messages lack their Status: line: their header runs on through the body.
    if (!noStatus) line(random_.chance(0.7) ? "Status: RO" : "Status: U");
    line("");
  }

  std::string sentence() {
    std::string text;
    std::size_t words = random_.between(4, 14);
    for (std::size_t i = 0; i < words; ++i) {
      if (i > 0) text += ' ';
      text += random_.pick(kWords);
    }
    text[0] = static_cast<char>(text[0] >= 'a' && text[0] <= 'z' ? text[0] - 32 : text[0]);
    return text + ".";
  }

  // A paragraph wrapped at 72 columns, each line behind `prefix`.
  void paragraph(std::string_view prefix, std::size_t sentences) {
    std::string text(prefix);
    for (std::size_t s = 0; s < sentences; ++s) {
      std::string next = sentence();
      std::size_t from = 0;
      while (from < next.size()) {
        std::size_t blank = next.find(' ', from);
        std::string_view word = std::string_view(next).substr(
            from, blank == std::string::npos ? std::string::npos : blank - from);
        if (text.size() + word.size() + 1 > 72 && text.size() > prefix.size()) {
          line(text);
          text = prefix;
        }
        if (text.size() > prefix.size()) text += ' ';
        text += word;
        from = blank == std::string::npos ? next.size() : blank + 1;
      }
    }
    line(text);
  }

  void body(bool reply, std::size_t sentences) {
    if (reply) {
      line("At " + std::to_string(random_.between(1, 12)) + ":" +
           std::to_string(random_.between(10, 59)) + " PM, you wrote:");
      paragraph("> ", random_.between(1, 6));
      line("");
    }
    bool enriched = random_.chance(0.05);
    if (enriched) line("<x-rich>");
    while (sentences > 0) {
      std::size_t now = std::min<std::size_t>(sentences, random_.between(2, 6));
      paragraph("", now);
      sentences -= now;
      if (enriched && random_.chance(0.5)) line(random_.pick(kEnrichedLines));
      if (random_.chance(0.08))
        line("See http://www." + std::string(random_.pick(kHosts)) + "/~" +
             std::string(random_.pick(kWords)) + "/index.html for details.");
      if (random_.chance(0.05))
        line("The new page is at www." + std::string(random_.pick(kHosts)) + " now.");
      line("");
    }
    if (enriched) line("</x-rich>");
    if (random_.chance(0.05))
      line("Attachment Converted: \"C:\\EUDORA\\ATTACH\\" +
           std::string(random_.pick(kAttachmentNames)) + "\"");
    if (random_.chance(0.3)) {
      line("--");
      line(people_[random_.below(people_.size())].name + ", phone (555) " +
           std::to_string(100 + random_.below(900)) + "-" +
           std::to_string(1000 + random_.below(9000)));
    }
    line("");
  }

  void flushIfFull() {
    if (buffer_.size() >= (1u << 20)) flush();
  }

  void flush() {
    std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
    written_ += buffer_.size();
    buffer_.clear();
  }

  std::FILE* out_;
  Random random_;
  double replies_;
  std::vector<Person> people_;
  std::deque<Thread> threads_;
  std::string buffer_;
  std::uint64_t written_ = 0;
  std::size_t threadCount_ = 0;
  std::uint64_t ordinaryCount_ = 0;
  std::size_t largeCount_ = 0;
  bool fixedFrom_ = false;          // one form of From: line for every message
  std::int64_t clock_ = 788918400;  // 1995-01-01 00:00:00
  CivilDate date_{1995, 1, 1};
  int weekday_ = 0, hour_ = 0, minute_ = 0, second_ = 0;
};

struct Arguments {
  std::uint64_t size = 0;
  std::uint64_t messages = 0;
  std::uint64_t sameName = 0;
  std::uint64_t seed = 1;
  double replies = 0.4;
  bool tail = true;
  std::string out;
};

[[noreturn]] void Usage() {
  std::fputs(
      "usage: generate_mailbox (--size BYTES | --messages N | --same-name N)\n"
      "                        [--seed N] [--replies F] [--no-tail] OUT\n",
      stderr);
  std::exit(2);
}

Arguments Parse(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    if (a == "--size")
      args.size = std::strtoull(value(), nullptr, 10);
    else if (a == "--messages")
      args.messages = std::strtoull(value(), nullptr, 10);
    else if (a == "--same-name")
      args.sameName = std::strtoull(value(), nullptr, 10);
    else if (a == "--seed")
      args.seed = std::strtoull(value(), nullptr, 10);
    else if (a == "--replies")
      args.replies = std::strtod(value(), nullptr);
    else if (a == "--no-tail")
      args.tail = false;
    else if (!a.empty() && a[0] != '-' && args.out.empty())
      args.out = a;
    else
      Usage();
  }
  int modes = (args.size > 0) + (args.messages > 0) + (args.sameName > 0);
  if (modes != 1 || args.out.empty()) Usage();
  return args;
}

// The tail: 1 and 2 MB messages, alternately, filling 1 % of the mailbox,
// then the largest message.
std::vector<std::size_t> TailPlan(std::uint64_t size) {
  std::vector<std::size_t> plan;
  std::uint64_t medium = 0;
  for (std::size_t i = 0;; ++i) {
    std::size_t bytes = (i % 2 == 0 ? 1u : 2u) << 20;
    if (medium + bytes > size / 100) break;
    plan.push_back(bytes);
    medium += bytes;
  }
  plan.push_back(kLargestMessage);
  return plan;
}

std::uint64_t TailBytes(std::uint64_t size) {
  std::uint64_t bytes = 0;
  for (std::size_t message : TailPlan(size)) bytes += message;
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args = Parse(argc, argv);
  std::FILE* out = std::fopen(args.out.c_str(), "wb");
  if (out == nullptr) {
    std::perror(args.out.c_str());
    return 1;
  }
  MailboxWriter writer(out, args.seed, args.replies);
  if (args.sameName > 0) {
    for (std::uint64_t i = 0; i < args.sameName; ++i) writer.sameNameMessage();
  } else if (args.messages > 0) {
    for (std::uint64_t i = 0; i < args.messages; ++i) writer.ordinaryMessage();
    if (args.tail)
      for (std::size_t bytes : TailPlan(0)) writer.largeMessage(bytes);
  } else {
    std::uint64_t tail = args.tail ? TailBytes(args.size) : 0;
    std::uint64_t ordinary = args.size > tail ? args.size - tail : 0;
    while (writer.written() < ordinary) writer.ordinaryMessage();
    if (args.tail)
      for (std::size_t bytes : TailPlan(args.size)) writer.largeMessage(bytes);
  }
  writer.finish();
  if (std::ferror(out) != 0 || std::fclose(out) != 0) {
    std::perror(args.out.c_str());
    return 1;
  }
  return 0;
}
