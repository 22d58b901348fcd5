/*
 * Tests MessageLines, which stores a message's lines, puts a set line end after each, and hands
 * out their joined text from a chosen line in caller-sized pieces. Once spillTo has been given a
 * SpillPlace, lines past its size threshold go to a scratch file. Among those spilled lines, only
 * the ones marked with markStart can be found again. Reads must give the same text before and
 * after flushSpill. Failures to create, write or read the scratch file are kept as error codes,
 * with the file system provided by MemoryPlatform and the failures injected by FaultPlatform.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/engine/message_record.h"
#include "support/fault_platform.h"
#include "support/memory_platform.h"

namespace parlune {
namespace {

// Calls reset to set the line end before any line is added.
MessageLines Lines(std::string_view lineEnd, std::initializer_list<std::string_view> texts) {
  MessageLines lines;
  lines.reset(lineEnd);
  for (std::string_view text : texts) lines.push_back(text);
  return lines;
}

// Reads the text from `first` in pieces of `piece` bytes.
std::string ReadInPieces(const MessageLines& lines, std::size_t first, std::size_t piece) {
  std::string text;
  std::string buffer(piece, '\0');
  // The offset counts bytes into the text starting at `first`. The first read that returns 0 ends
  // the text.
  for (std::uint64_t offset = 0;;) {
    const std::size_t got = lines.readText(first, offset, buffer.data(), piece);
    if (got == 0) break;
    text.append(buffer, 0, got);
    offset += got;
  }
  return text;
}

TEST(MessageLinesTest, TextReadInPiecesIsTheStoredTextFromTheLine) {
  // The line end also follows empty lines and the last line.
  const MessageLines lines = Lines("\r\n", {"Subject: a", "", "body one", "", "two"});
  struct Case {
    std::size_t first;
    std::string expected;
  };
  // A first line equal to the size (5) or past it (9) gives empty text of size 0.
  for (const Case& c :
       {Case{0, "Subject: a\r\n\r\nbody one\r\n\r\ntwo\r\n"}, Case{2, "body one\r\n\r\ntwo\r\n"},
        Case{4, "two\r\n"}, Case{5, ""}, Case{9, ""}}) {
    // Pieces of 1 and 3 bytes split the "\r\n" pair across reads.
    for (std::size_t piece : {1u, 3u, 64u}) {
      EXPECT_EQ(ReadInPieces(lines, c.first, piece), c.expected) << c.first << " " << piece;
      EXPECT_EQ(lines.textSize(c.first), c.expected.size());
    }
  }
}

TEST(MessageLinesTest, ReadingPastTheEndGivesNothing) {
  // With an empty line end the text is "abcd". Offset 3 gives the single byte 'd', and offset 4 is
  // the end.
  const MessageLines lines = Lines("", {"ab", "cd"});
  char out[8];
  EXPECT_EQ(lines.readText(0, 3, out, sizeof out), 1u);
  EXPECT_EQ(out[0], 'd');
  EXPECT_EQ(lines.readText(0, 4, out, sizeof out), 0u);
  EXPECT_EQ(lines.readText(0, 1000, out, sizeof out), 0u);
}

// Ten lines "line 0" to "line 9", each 8 bytes with its line end; with a
// threshold of 20 the first three stay in memory (24 bytes), the rest spill.
struct SpilledLines {
  explicit SpilledLines(Platform& platform, std::size_t markAt = 5)
      : place{&platform, "/out/", 20} {
    lines.reset("\r\n");
    lines.spillTo(&place);
    for (int i = 0; i < 10; ++i) {
      if (i == static_cast<int>(markAt) - 1) lines.markStart(markAt);
      lines.push_back("line " + std::to_string(i));
    }
  }
  SpillPlace place;
  MessageLines lines;
};

std::string Text(int from) {
  std::string text;
  for (int i = from; i < 10; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

TEST(MessageLinesSpill, TextIsReadWholeFromMemoryIntoTheScratchFile) {
  test::MemoryPlatform platform;
  platform.addDirectory("/out");
  SpilledLines s(platform);
  ASSERT_TRUE(s.lines.spilled());
  EXPECT_EQ(s.lines.size(), 10u);
  EXPECT_EQ(s.lines[1], "line 1");  // kept in memory
  EXPECT_EQ(s.lines.back(), "line 9");
  // From a line in memory, from the first spilled line, and from the marked
  // one; before the held text is flushed and after it.
  for (bool flushed : {false, true}) {
    if (flushed) {
      EXPECT_EQ(s.lines.flushSpill(), 0);
    }
    for (int first : {0, 2, 3, 5, 10}) {
      for (std::size_t piece : {1u, 7u, 100u}) {
        EXPECT_EQ(ReadInPieces(s.lines, static_cast<std::size_t>(first), piece), Text(first))
            << first << " " << piece << " " << flushed;
      }
      EXPECT_EQ(s.lines.textSize(static_cast<std::size_t>(first)), Text(first).size());
    }
  }
  // A spilled line that was not marked cannot be found.
  EXPECT_THROW(s.lines.textSize(7), std::logic_error);
}

TEST(MessageLinesSpill, SpilledTextIsTheStretchAfterTheLinesInMemory) {
  test::MemoryPlatform platform;
  platform.addDirectory("/out");
  SpilledLines s(platform);
  ASSERT_EQ(s.lines.flushSpill(), 0);
  // The read error is not checked here.
  auto Read = [](const MessageLines::SpilledText& spilled) {
    std::string text(static_cast<std::size_t>(spilled.size), '\0');
    int error = 0;
    spilled.file->readAt(spilled.offset, text.data(), text.size(), error);
    return text;
  };
  std::string_view inMemory;
  // The in-memory part comes back through the out parameter, and the file stretch is returned.
  MessageLines::SpilledText fromFirst = s.lines.spilledText(1, inMemory);
  EXPECT_EQ(std::string(inMemory) + Read(fromFirst), Text(1));
  MessageLines::SpilledText fromMark = s.lines.spilledText(5, inMemory);
  EXPECT_EQ(inMemory, "");
  EXPECT_EQ(Read(fromMark), Text(5));
}

TEST(MessageLinesSpill, ResetForgetsTheScratchFile) {
  test::MemoryPlatform platform;
  platform.addDirectory("/out");
  SpilledLines s(platform);
  s.lines.reset("\r\n");
  EXPECT_FALSE(s.lines.spilled());
  s.lines.push_back("one");
  EXPECT_EQ(ReadInPieces(s.lines, 0, 64), "one\r\n");
}

TEST(MessageLinesSpill, FailuresAreKept) {
  // Lines are still counted when the scratch file cannot be made.
  test::MemoryPlatform memory;  // no folder /out: the scratch file cannot be made
  SpilledLines noFolder(memory);
  EXPECT_EQ(noFolder.lines.spillError(), ENOENT);
  EXPECT_FALSE(noFolder.lines.spilled());
  EXPECT_EQ(noFolder.lines.size(), 10u);  // counted, though lost

  memory.addDirectory("/out");
  test::FaultPlatform faults(memory);
  // Failing scratch writes surface at flushSpill and are also kept in spillError.
  faults.failOn(test::FaultPlatform::Op::ScratchWrite, ENOSPC);
  SpilledLines full(faults);
  EXPECT_EQ(full.lines.flushSpill(), ENOSPC);
  EXPECT_EQ(full.lines.spillError(), ENOSPC);

  test::FaultPlatform unreadable(memory);
  unreadable.failOn(test::FaultPlatform::Op::ScratchRead, EIO);
  SpilledLines s(unreadable);
  ASSERT_EQ(s.lines.flushSpill(), 0);
  char out[64];
  // Only the three in-memory lines are returned (3 × 8 = 24 bytes), and the failed file read is
  // kept in readError.
  EXPECT_EQ(s.lines.readText(0, 0, out, sizeof out), 24u);  // the lines in memory
  EXPECT_EQ(s.lines.readError(), EIO);
}

}  // namespace
}  // namespace parlune
