// Whole runs with MIME decoding on, one message each: the saved parts hold
// exactly the decoded bytes and the message file the decoded text, whatever
// the encoding, the nesting, or where the pieces the content is read in
// fall; a large part that fails to be written is handled as any write.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine/run.h"
#include "support/case_names.h"
#include "support/run_fixture.h"

namespace parlune::test {
namespace {

namespace fs = std::filesystem;
using test::CaseName;
using test::PrintTo;
using Op = FaultPlatform::Op;

constexpr char kFolder[] = "/Decoded(Unidentified Sender).files/";
constexpr char kFile[] = "/Decoded(Unidentified Sender).txt";

std::string Base64(const std::string& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out, line;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 2]);
    line += kAlphabet[(value >> 18) & 63];
    line += kAlphabet[(value >> 12) & 63];
    line += i + 1 < bytes.size() ? kAlphabet[(value >> 6) & 63] : '=';
    line += i + 2 < bytes.size() ? kAlphabet[value & 63] : '=';
    if (line.size() == 76) out += std::exchange(line, "") + "\r\n";
  }
  return out + (line.empty() ? "" : line + "\r\n");
}

// Bytes of every value, in an order that repeats only after `size`.
std::string Bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

std::string Message(const std::vector<std::string>& headerAndBody) {
  std::vector<std::string> lines = {"From a@b.c Tue Mar  5 10:20:30 1996", "Subject: Decoded",
                                    "MIME-Version: 1.0"};
  lines.insert(lines.end(), headerAndBody.begin(), headerAndBody.end());
  lines.emplace_back("");
  return CrLf(lines);
}

std::string Attachment(const std::string& name, const std::string& encoding,
                       const std::string& content) {
  return "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; "
         "filename=\"" +
         name + "\"\r\nContent-Transfer-Encoding: " + encoding + "\r\n\r\n" + content;
}

struct DecodedCase {
  const char* name;
  std::string mailbox;
  std::vector<std::pair<std::string, std::string>> parts;  // file name, bytes
  std::vector<std::string> texts;                          // what the message file holds, UTF-8
};

std::vector<DecodedCase> Cases() {
  const std::string big = Bytes(300001);  // several pieces; base64 without its last padding
  std::string bigBase64 = Base64(big);
  bigBase64.erase(bigBase64.rfind('='), 1);
  // Shift_JIS text whose two-byte character straddles the first piece.
  const std::string sjis = std::string(65535, 'a') + "\x93\xfa\x96\x7b" + std::string(10, 'b');
  return {
      {"nested_multipart",
       Message({"Content-Type: multipart/mixed; boundary=\"b\"", "", "--b",
                "Content-Type: multipart/alternative; boundary=\"c\"", "", "--c",
                "Content-Type: text/plain", "", "Plain words.", "--c", "Content-Type: text/html",
                "", "<p>Other words.</p>", "--c--",
                Attachment("one.bin", "base64", "Y29tcGxldGUgYnl0ZXM=\r\n") + "--b--"}),
       {{"one.bin", "complete bytes"}},
       {"Plain words."}},
      {"base64_quoted_printable_8bit_and_uuencoded",
       Message({"Content-Type: multipart/mixed; boundary=\"b\"", "", "--b",
                "Content-Type: text/plain; charset=iso-8859-1",
                "Content-Transfer-Encoding: quoted-printable", "", "caf=E9 =3D cr=E8me",
                Attachment("big.bin", "base64", bigBase64) +
                    Attachment("qp.bin", "quoted-printable", "caf=E9 =3D cr=E8me=\r\n\r\n") +
                    Attachment("eight.bin", "8bit", "line one \xe9\r\nline two\r\n") +
                    Attachment("uu.bin", "x-uuencode",
                               "begin 644 uu.bin\r\n-=74@<&%R=\"!B>71E<P``\r\n`\r\nend\r\n") +
                    "--b--"}),
       {{"big.bin", big},
        {"eight.bin", "line one \xe9\nline two"},
        {"qp.bin", "caf\xe9 = cr\xe8me"},
        {"uu.bin", "uu part bytes"}},
       {"café = crème"}},
      {"broken_base64_tail",
       Message({"Content-Type: multipart/mixed; boundary=\"b\"", "", "--b",
                "Content-Type: text/plain", "", "Body.",
                Attachment("cut.bin", "base64", "Y29tcGxldGUgYnl0ZXM=\r\nthis is no base64!\r\n") +
                    "--b--"}),
       {{"cut.bin", "complete bytes"}},
       {"Body.", "this is no base64!"}},
      {"charset_split_between_pieces",
       Message({"Content-Type: text/plain; charset=shift_jis", "Content-Transfer-Encoding: 8bit",
                "", sjis}),
       {},
       {std::string(65535, 'a') + "日本" + std::string(10, 'b')}},
  };
}

class DecodedContent : public testing::TestWithParam<DecodedCase> {};

TEST_P(DecodedContent, PartsAndTextAreTheDecodedBytes) {
  const DecodedCase& c = GetParam();
  RunFixture f;
  f.options.set(Option::decodeMime, "1");
  f.addMailbox("a.mbx", c.mailbox);
  ASSERT_EQ(f.run(), RunResult::Completed);
  for (const auto& [name, bytes] : c.parts) {
    const std::string saved = ReadWholeFile(f.destDir + kFolder + name);
    EXPECT_EQ(saved.size(), bytes.size()) << name;
    EXPECT_TRUE(saved == bytes) << name;
  }
  if (c.parts.empty()) {
    EXPECT_FALSE(fs::exists(f.destDir + kFolder));
  }
  const std::string text = ReadWholeFile(f.destDir + kFile);
  for (const std::string& expected : c.texts)
    EXPECT_NE(text.find(expected), std::string::npos) << expected.substr(0, 80);
  // The list of parts gives each part's size as saved.
  for (const auto& [name, bytes] : c.parts)
    EXPECT_NE(text.find(name + " (application/octet-stream, "), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodedContent, testing::ValuesIn(Cases()), CaseName<DecodedCase>);

std::string LargePartMessage(const std::string& bytes) {
  return Message({"Content-Type: multipart/mixed; boundary=\"b\"", "", "--b",
                  "Content-Type: text/plain", "", "Body.",
                  Attachment("large.bin", "base64", Base64(bytes)) + "--b--"});
}

// The part is written in pieces: a failure after its first pieces is
// retried from the start, and a run ended there leaves no partial part.
TEST(DecodedContent, ALargePartFailingMidwayIsWrittenAgainOrRemoved) {
  const std::string bytes = Bytes(400000);
  for (const bool retry : {true, false}) {
    RunFixture f;
    f.options.set(Option::decodeMime, "1");
    f.addMailbox("a.mbx", LargePartMessage(bytes));
    f.platform.failOn(Op::Write, ENOSPC, 4);  // the message file, then the part's third piece
    f.observer.answers = {retry};
    EXPECT_EQ(f.run(), retry ? RunResult::Completed : RunResult::EndedEarly);
    EXPECT_EQ(f.observer.boxes.size(), 1u);
    const std::string path = f.destDir + kFolder + "large.bin";
    if (retry) {
      EXPECT_TRUE(ReadWholeFile(path) == bytes);
    } else {
      EXPECT_FALSE(fs::exists(path));
      EXPECT_NE(ReadWholeFile(f.destDir + kFile)
                    .find("large.bin (application/octet-stream, 400000 bytes) not saved"),
                std::string::npos);
    }
  }
}

}  // namespace
}  // namespace parlune::test
