#include <gtest/gtest.h>

#include <string>

#include "core/engine/message_record.h"

namespace parlune {
namespace {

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
  for (std::uint64_t offset = 0;;) {
    const std::size_t got = lines.readText(first, offset, buffer.data(), piece);
    if (got == 0) break;
    text.append(buffer, 0, got);
    offset += got;
  }
  return text;
}

TEST(MessageLinesTest, TextReadInPiecesIsTheStoredTextFromTheLine) {
  const MessageLines lines = Lines("\r\n", {"Subject: a", "", "body one", "", "two"});
  struct Case {
    std::size_t first;
    std::string expected;
  };
  for (const Case& c :
       {Case{0, "Subject: a\r\n\r\nbody one\r\n\r\ntwo\r\n"}, Case{2, "body one\r\n\r\ntwo\r\n"},
        Case{4, "two\r\n"}, Case{5, ""}, Case{9, ""}}) {
    for (std::size_t piece : {1u, 3u, 64u}) {
      EXPECT_EQ(ReadInPieces(lines, c.first, piece), c.expected) << c.first << " " << piece;
      EXPECT_EQ(lines.textSize(c.first), c.expected.size());
    }
  }
}

TEST(MessageLinesTest, ReadingPastTheEndGivesNothing) {
  const MessageLines lines = Lines("", {"ab", "cd"});
  char out[8];
  EXPECT_EQ(lines.readText(0, 3, out, sizeof out), 1u);
  EXPECT_EQ(out[0], 'd');
  EXPECT_EQ(lines.readText(0, 4, out, sizeof out), 0u);
  EXPECT_EQ(lines.readText(0, 1000, out, sizeof out), 0u);
}

}  // namespace
}  // namespace parlune
