// The line reader over in-memory files: every input is read with every
// combination of small chunk and block sizes, so that each line end falls on
// every possible read boundary, and atEnd() is checked before every line.
#include "core/platform/line_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "support/memory_file.h"

namespace parlune::test {
namespace {

using Lines = std::vector<std::string>;

constexpr std::size_t kSizes[] = {1, 2, 3, 7, 1 << 20};

// Reads every line, checking that atEnd() is false before each one and true
// after the last, and that each view survives the atEnd() call after it.
Lines ReadAll(LineReader& reader, bool askAtEnd) {
  Lines lines;
  std::string_view line;
  for (;;) {
    bool atEnd = askAtEnd && reader.atEnd();
    if (!reader.nextLine(line)) break;
    EXPECT_FALSE(atEnd) << "atEnd() was true before line " << lines.size() + 1;
    std::string copy(line);
    if (askAtEnd) reader.atEnd();
    EXPECT_EQ(line, copy) << "the view changed under atEnd()";
    lines.push_back(copy);
  }
  EXPECT_TRUE(reader.atEnd());
  EXPECT_FALSE(reader.nextLine(line)) << "a line after the end";
  return lines;
}

struct Case {
  const char* name;
  std::string input;
  Lines lines;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class LineReaderTest : public testing::TestWithParam<Case> {};

TEST_P(LineReaderTest, SplitsAtEveryReadBoundary) {
  const Case& c = GetParam();
  for (std::size_t chunk : kSizes) {
    for (std::size_t block : kSizes) {
      for (bool askAtEnd : {true, false}) {
        SCOPED_TRACE("chunk " + std::to_string(chunk) + ", block " + std::to_string(block) +
                     (askAtEnd ? ", asking atEnd()" : ""));
        auto reader = ReaderOver(c.input, chunk, block);
        EXPECT_EQ(ReadAll(*reader, askAtEnd), c.lines);
        EXPECT_EQ(reader->error(), 0);
      }
    }
  }
}

// With a piece limit, a longer line comes in pieces: joined they are the
// line, none is longer than the limit, only the last has a line end, and
// position() counts every byte handed out.
TEST_P(LineReaderTest, PiecesJoinToTheLines) {
  const Case& c = GetParam();
  for (std::size_t limit : {1u, 2u, 5u}) {
    for (std::size_t block : kSizes) {
      SCOPED_TRACE("limit " + std::to_string(limit) + ", block " + std::to_string(block));
      LineReader reader(std::make_unique<MemoryInputFile>(c.input, 3), block, limit);
      Lines lines;
      std::string joined;
      std::string_view piece;
      std::int64_t bytes = 0;
      bool pieced = false;
      while (!reader.atEnd() && reader.nextLine(piece)) {
        EXPECT_LE(piece.size(), limit);
        bytes += static_cast<std::int64_t>(piece.size() + reader.lineEndLength());
        EXPECT_EQ(reader.position(), bytes);
        joined += piece;
        if (reader.lineGoesOn()) {
          EXPECT_EQ(reader.lineEndLength(), 0u);
          pieced = true;
          continue;
        }
        lines.push_back(std::exchange(joined, {}));
      }
      EXPECT_EQ(lines, c.lines);
      EXPECT_EQ(joined, "");
      bool longLine = false;
      for (const std::string& line : c.lines) longLine = longLine || line.size() > limit;
      EXPECT_EQ(pieced, longLine);
    }
  }
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Inputs, LineReaderTest,
    testing::Values(
        Case{"CrLf", "one\r\ntwo\r\n", {"one", "two"}},
        Case{"LoneCr", "one\rtwo\r", {"one", "two"}}, Case{"LoneLf", "one\ntwo\n", {"one", "two"}},
        Case{"MixedLineEnds", "a\nb\r\nc\rd\n\re", {"a", "b", "c", "d", "", "e"}},
        Case{"LfAfterCrLfEndsAnEmptyLine", "a\r\n\n", {"a", ""}}, Case{"OnlyLf", "\n", {""}},
        Case{"LfThenCr", "\n\r", {"", ""}},
        Case{"CrAtBlockEndThenLf", "012345\r\n6789\r\nx", {"012345", "6789", "x"}},
        Case{"LfAtBlockEnd", "0123456\n789\nx", {"0123456", "789", "x"}},
        Case{"LastLineWithoutLineEnd", "one\r\nlast", {"one", "last"}},
        Case{"EmptyLines", "\r\n\r\n\r", {"", "", ""}}, Case{"CrCrLf", "\r\r\n", {"", ""}},
        Case{"OnlyCrLf", "\r\n", {""}}, Case{"EmptyFile", "", {}},
        Case{"LineLongerThanBlock", std::string(300, 'x') + "\r\ny", {std::string(300, 'x'), "y"}},
        Case{"LfLinesAfterALongCrLine",
             "a\r" + std::string(50, 'x') + "\nb\nc\n",
             {"a", std::string(50, 'x'), "b", "c"}},
        Case{"NulBytes", "a\0b\r\n\0"s, {"a\0b"s, "\0"s}}),
    [](const testing::TestParamInfo<Case>& testCase) { return testCase.param.name; });

// The bytes counted for a mailbox's progress include each line's own line end.
TEST(LineReader, TellsTheLengthOfEachLineEnd) {
  for (std::size_t chunk : kSizes) {
    SCOPED_TRACE("chunk " + std::to_string(chunk));
    auto reader = ReaderOver("a\r\nb\rc\nd", chunk, 2);
    std::vector<std::size_t> lengths;
    std::string_view line;
    while (reader->nextLine(line)) lengths.push_back(reader->lineEndLength());
    EXPECT_EQ(lengths, (std::vector<std::size_t>{2, 1, 1, 0}));
  }
}

struct FailureCase {
  const char* name;
  std::string input;
  std::size_t failAfter;
  Lines lines;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class LineReaderFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(LineReaderFailureTest, ReturnsTheLinesBeforeTheFailureThenStops) {
  const FailureCase& c = GetParam();
  for (std::size_t chunk : kSizes) {
    for (std::size_t block : kSizes) {
      SCOPED_TRACE("chunk " + std::to_string(chunk) + ", block " + std::to_string(block));
      LineReader reader(std::make_unique<MemoryInputFile>(c.input, chunk, c.failAfter, EIO), block);
      Lines lines;
      std::string_view line;
      while (reader.nextLine(line)) lines.emplace_back(line);
      EXPECT_EQ(lines, c.lines);
      EXPECT_EQ(reader.error(), EIO);
      EXPECT_TRUE(reader.atEnd());
      EXPECT_FALSE(reader.nextLine(line));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, LineReaderFailureTest,
    testing::Values(FailureCase{"InsideALine", "one\r\ntwo\r\nthree\r\n", 12, {"one", "two"}},
                    FailureCase{"InsideAnLfLine", "one\ntwo\nthree\n", 10, {"one", "two"}},
                    FailureCase{"RightAfterCr", "one\r\ntwo\r\n", 4, {"one"}},
                    FailureCase{"RightAfterLf", "one\ntwo\n", 4, {"one"}},
                    FailureCase{"AtTheStart", "one\r\n", 0, {}}),
    [](const testing::TestParamInfo<FailureCase>& testCase) { return testCase.param.name; });

// Reading on after "a\r" for its possible LF meets the failure while the
// empty line after it is already whole: atEnd() must not hide that line.
TEST(LineReaderFailure, AtEndCountsWholeLinesReadBeforeTheFailure) {
  LineReader reader(std::make_unique<MemoryInputFile>("a\r\rtail", 1 << 20, 3, ENOSPC));
  std::string_view line;
  ASSERT_TRUE(reader.nextLine(line));
  EXPECT_EQ(line, "a");
  EXPECT_EQ(reader.error(), ENOSPC);
  EXPECT_FALSE(reader.atEnd());
  ASSERT_TRUE(reader.nextLine(line));
  EXPECT_EQ(line, "");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_FALSE(reader.nextLine(line));
}

// Serves `size` bytes of 'x' followed by `tail`, without holding them.
class GeneratedFile : public InputFile {
 public:
  GeneratedFile(std::size_t size, std::string tail) : size_(size), tail_(std::move(tail)) {}

  std::ptrdiff_t read(char* buffer, std::size_t size, int&) override {
    ++reads;
    std::size_t count = std::min(size, size_ + tail_.size() - position_);
    for (std::size_t i = 0; i < count; ++i, ++position_)
      buffer[i] = position_ < size_ ? 'x' : tail_[position_ - size_];
    return static_cast<std::ptrdiff_t>(count);
  }

  int reads = 0;

 private:
  std::size_t size_;
  std::string tail_;
  std::size_t position_ = 0;
};

TEST(LineReader, ReturnsAHundredMegabyteLineWhole) {
  constexpr std::size_t kLength = 100u << 20;
  LineReader reader(std::make_unique<GeneratedFile>(kLength, "\r\nnext"));
  std::string_view line;
  ASSERT_TRUE(reader.nextLine(line));
  EXPECT_EQ(line.size(), kLength);
  EXPECT_EQ(line.find_first_not_of('x'), std::string_view::npos);
  ASSERT_TRUE(reader.nextLine(line));
  EXPECT_EQ(line, "next");
  EXPECT_TRUE(reader.atEnd());
}

TEST(LineReader, ReadsWholeBlocks) {
  auto file = std::make_unique<GeneratedFile>(0, std::string(10000, 'x') + "\r\nshort\r\n");
  GeneratedFile& counted = *file;
  LineReader reader(std::move(file), 1000);
  std::string_view line;
  while (reader.nextLine(line)) {
  }
  EXPECT_LE(counted.reads, 12);  // 10007 bytes in blocks of 1000, then the end
}

}  // namespace
}  // namespace parlune::test
