// Tests of the text side of MIME decoding: UTF-8 cutting and counting, the
// Windows-1252 fallback, charset conversion, HTML to text, header decoding
// and the names made from decoded texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <iconv.h>

#include "core/base/utf8.h"
#include "core/engine/charset_names.h"
#include "core/engine/html_escape.h"
#include "core/engine/mime_charset.h"
#include "core/engine/mime_decode.h"
#include "core/engine/mime_html.h"
#include "core/engine/mime_names.h"
#include "core/engine/uuencoded.h"
#include "support/case_names.h"

namespace parlune {
namespace {

using test::CaseName;
using test::PrintTo;

// ---------------------------------------------------------------- UTF-8

struct CutCase {
  // name labels the instance; maxBytes is the byte limit, and expected is the longest prefix of
  // text that fits without ending inside a multibyte sequence.
  const char* name;
  std::string text;
  std::size_t maxBytes;
  std::string expected;
};

class Utf8Cut : public testing::TestWithParam<CutCase> {};

// The cut must come out as valid UTF-8 whenever the input was. Inputs that already hold a stray
// byte are exempt, because the stray byte is kept as it is.
TEST_P(Utf8Cut, NeverEndsInsideASequence) {
  const CutCase& c = GetParam();
  std::string cut(Utf8CutBytes(c.text, c.maxBytes));
  EXPECT_EQ(cut, c.expected);
  EXPECT_TRUE(IsValidUtf8(cut) || !IsValidUtf8(c.text));
}

// Traced examples: "aé" is three bytes, and a limit of 2 would split é, so only "a" is kept. "😀😀"
// is eight bytes, and a limit of 7 ends inside the second four-byte emoji, so one is kept. In
// "a\x80b" the lone 0x80 counts as a one-byte character, so a limit of 2 keeps it.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8Cut,
                         testing::Values(CutCase{"ascii", "abcdef", 3, "abc"},
                                         CutCase{"short_enough", "é", 5, "é"},
                                         CutCase{"inside_two_bytes", "aé", 2, "a"},
                                         CutCase{"after_two_bytes", "aéb", 3, "aé"},
                                         CutCase{"inside_three_bytes", "x€", 3, "x"},
                                         CutCase{"inside_four_bytes", "😀😀", 7, "😀"},
                                         CutCase{"stray_byte_is_a_character",
                                                 "a\x80"
                                                 "b",
                                                 2, "a\x80"}),
                         CaseName<CutCase>);

// The limit counts characters, not bytes. "Grüße" is five characters but seven bytes, and "日本語" is
// three characters in nine bytes. A limit beyond the text's length returns the whole text.
TEST(Utf8, FirstCharactersCountsCharactersNotBytes) {
  EXPECT_EQ(Utf8FirstCharacters("Grüße aus Köln", 5), "Grüße");
  EXPECT_EQ(Utf8FirstCharacters("日本語テキスト", 3), "日本語");
  EXPECT_EQ(Utf8FirstCharacters("ab", 10), "ab");
  // A byte that is no sequence counts as one character, and is kept whole.
  EXPECT_EQ(Utf8FirstCharacters("\xff\xfe"
                                "c",
                                2),
            "\xff\xfe");
}

// Each rejected input breaks a different rule: a two-byte form of a one-byte character, a UTF-16
// surrogate, a three-byte sequence missing its last byte, and a four-byte sequence above the
// Unicode range.
TEST(Utf8, RejectsOverlongSurrogateAndCutSequences) {
  EXPECT_TRUE(IsValidUtf8("plain ascii, é, €, 😀"));
  EXPECT_FALSE(IsValidUtf8("\xc0\xaf"));          // overlong "/"
  EXPECT_FALSE(IsValidUtf8("\xed\xa0\x80"));      // a surrogate
  EXPECT_FALSE(IsValidUtf8("\xe2\x82"));          // cut short
  EXPECT_FALSE(IsValidUtf8("\xf4\x90\x80\x80"));  // beyond U+10FFFF
}

// Every byte yields a character, so the result is never shorter in characters than the input: 0x93
// and 0x94 become curly quotes, 0x80 becomes €, 0xE9 becomes é. AsUtf8 leaves text that is already
// valid UTF-8 unchanged.
TEST(Utf8, Windows1252KeepsEveryByte) {
  EXPECT_EQ(Windows1252ToUtf8("\x93quoted\x94 \x80 caf\xe9"), "“quoted” € café");
  // The five bytes Windows-1252 leaves undefined keep their C1 value.
  EXPECT_EQ(Windows1252ToUtf8("\x81\x8d\x8f\x90\x9d"), "\u0081\u008d\u008f\u0090\u009d");
  EXPECT_EQ(AsUtf8("already UTF-8: é"), "already UTF-8: é");
}

// ---------------------------------------------------------------- charsets

struct CharsetCase {
  // name labels the case. bytes are in the declared charset, text is the UTF-8 expected back, and
  // problem says whether the conversion should report one.
  const char* name;
  std::string bytes;
  std::string charset;
  std::string text;
  bool problem;
};

class Charsets : public testing::TestWithParam<CharsetCase> {};

// Only whether a problem was reported is compared; its wording is printed only when the check
// fails.
TEST_P(Charsets, ConvertToUtf8) {
  const CharsetCase& c = GetParam();
  CharsetResult result = ConvertToUtf8(c.bytes, c.charset);
  EXPECT_EQ(result.text, c.text);
  EXPECT_EQ(!result.problem.empty(), c.problem) << result.problem;
}

// An empty charset means valid UTF-8 is read as UTF-8 and other bytes as Windows-1252, with no
// problem reported. When the charset is unknown, or when most bytes don't fit it, the whole input
// is read as Windows-1252 and a problem is reported. When only a few bytes don't fit, just those
// bytes are read as Windows-1252: the 0xFF in the UTF-8 and Big5 cases becomes ÿ. A trailing cut
// UTF-8 sequence turns into æ—, and a cut GB2312 lead byte into Ö.
std::vector<CharsetCase> SmallCharsetCases() {
  return {CharsetCase{"utf8", "Grüße", "utf-8", "Grüße", false},
          CharsetCase{"latin1",
                      "Gr\xfc\xdf"
                      "e",
                      "iso-8859-1", "Grüße", false},
          CharsetCase{"windows1252",
                      "\x93"
                      "x\x94",
                      "windows-1252", "“x”", false},
          CharsetCase{"koi8r", "\xf0\xd2\xc9\xd7\xc5\xd4", "koi8-r", "Привет", false},
          CharsetCase{"iso2022jp", "\x1b$BF|K\\8l\x1b(B", "iso-2022-jp", "日本語", false},
          CharsetCase{"no_charset_utf8_bytes", "caf\xc3\xa9", "", "café", false},
          CharsetCase{"no_charset_8bit_bytes", "caf\xe9", "", "café", false},
          CharsetCase{"unknown_charset", "caf\xe9 \x81", "x-no-such", "café \u0081", true},
          CharsetCase{"wrong_charset_utf8", "caf\xe9", "utf-8", "café", true},
          CharsetCase{"cut_iso2022jp_sequence", "\x1b$BF", "iso-2022-jp", "\x1b$BF", true},
          CharsetCase{"utf8_one_invalid_byte_only_it_replaced",
                      "Gr\xc3\xbc\xc3\x9f"
                      "e \xff \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
                      "utf-8", "Grüße ÿ 日本語", true},
          CharsetCase{"undeclared_utf8_with_a_stray_byte",
                      "caf\xc3\xa9 \x93"
                      "x\x94",
                      "", "café “x”", false},
          CharsetCase{"big5_one_stray_byte_among_many",
                      "\xb3\x6f\xac\x4f\xa4\xa4\xa4\xe5\xa4\xe5\xa6\x72\xa1\x41\xb3\x6f\xac\x4f"
                      "\xa4\xa4\xa4\xe5\xa4\xe5\xa6\x72\xa1\x43\xff",
                      "big5", "這是中文文字，這是中文文字。ÿ", true},
          CharsetCase{"mostly_not_in_the_charset_read_whole_as_windows1252",
                      "caf\xe9 \xe0 la cr\xe8me", "iso-2022-jp", "café à la crème", true},
          CharsetCase{"utf8_cut_short_at_the_end", "a\xe6\x97\xa5\xe6\x97", "utf-8", "a日æ—", true},
          CharsetCase{"shift_jis", "\x93\xfa\x96\x7b\x8c\xea", "shift_jis", "日本語", false},
          CharsetCase{"gb2312_lead_byte_cut_at_the_end",
                      "\xd6\xd0\xce\xc4\xd6\xd0\xce\xc4\xd6\xd0\xce\xc4\xd6\xd0\xce\xc4"
                      "\xd6\xd0\xce\xc4\xd6",
                      "gb2312", "中文中文中文中文中文Ö", true}};
}

// The same small cases also feed CharsetsInPieces below, so whole and piecewise conversion are
// held to one table.
INSTANTIATE_TEST_SUITE_P(Cases, Charsets, testing::ValuesIn(SmallCharsetCases()),
                         CaseName<CharsetCase>);

// The text converted a piece at a time, cut at every offset, and byte by
// byte: the same as converted whole, a sequence cut between pieces included.
class CharsetsInPieces : public testing::TestWithParam<CharsetCase> {};

// One Utf8Converter receives every piece in order, so a sequence or shift state left open at the
// end of one piece must carry into the next. When finish returns false, this helper sets the text
// itself to the whole input passed through AsUtf8.
CharsetResult ConvertedInPieces(const std::vector<std::string_view>& pieces,
                                const std::string& bytes, const std::string& charset) {
  Utf8Converter converter(charset);
  for (std::string_view piece : pieces) converter.add(piece);
  CharsetResult result;
  if (!converter.finish(result)) result.text = AsUtf8(bytes);
  return result;
}

TEST_P(CharsetsInPieces, GiveTheWholeText) {
  const CharsetCase& c = GetParam();
  const std::string_view bytes = c.bytes;
  // The cut runs from 0 through size inclusive, so an empty first piece and an empty second piece
  // are both tried. Each multibyte sequence is split at every inner offset.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    CharsetResult result =
        ConvertedInPieces({bytes.substr(0, cut), bytes.substr(cut)}, c.bytes, c.charset);
    EXPECT_EQ(result.text, c.text) << "cut at " << cut;
    EXPECT_EQ(!result.problem.empty(), c.problem) << "cut at " << cut;
  }
  // Feeding one byte at a time splits every sequence at once. Only the text is checked here; the
  // problem flag is checked in the two-piece loop above.
  std::vector<std::string_view> bytewise;
  for (std::size_t i = 0; i < bytes.size(); ++i) bytewise.push_back(bytes.substr(i, 1));
  EXPECT_EQ(ConvertedInPieces(bytewise, c.bytes, c.charset).text, c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, CharsetsInPieces, testing::ValuesIn(SmallCharsetCases()),
                         CaseName<CharsetCase>);

// Builds the large inputs below. For example, Repeated("a\xe9", 100000) is 200000 bytes of
// Latin-1, which becomes 300000 bytes of UTF-8.
std::string Repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Texts far larger than one piece of conversion output, with characters of
// every output length standing across the pieces' ends, a shift state kept
// from piece to piece, and a byte not in the charset after many pieces.
INSTANTIATE_TEST_SUITE_P(
    Large, Charsets,
    testing::Values(CharsetCase{"latin1", Repeated("a\xe9", 100000), "iso-8859-1",
                                Repeated("aé", 100000), false},
                    CharsetCase{"windows1252_three_byte_characters", Repeated("\x80x\x93", 70000),
                                "windows-1252", Repeated("€x“", 70000), false},
                    CharsetCase{"iso2022jp_one_shift_for_all",
                                "\x1b$B" + Repeated("F|K\\8l", 50000) + "\x1b(B", "iso-2022-jp",
                                Repeated("日本語", 50000), false},
                    // One byte the charset lacks among many: the text keeps its charset,
                    // only that byte is read as Windows-1252.
                    CharsetCase{"greek_undefined_byte_at_the_end_read_alone",
                                Repeated("\xe1", 200000) + "\xff", "iso-8859-7",
                                Repeated("\xce\xb1", 200000) + "\xc3\xbf", true}),
    CaseName<CharsetCase>);

// ---------------------------------------------------------------- HTML

struct HtmlCase {
  // name labels the case; html is the input markup and text is the expected plain text.
  const char* name;
  std::string html;
  std::string text;
};

class Html : public testing::TestWithParam<HtmlCase> {};

TEST_P(Html, ToText) { EXPECT_EQ(HtmlToText(GetParam().html), GetParam().text); }

// The cases show the rules. Runs of whitespace collapse to one blank, paragraphs and lists are set
// apart by an empty line, and head, script, style and comments are dropped. A link's decoded href
// follows its text unless it equals the text or only points within the page. Entities are decoded
// after tags are removed, so "&lt;b&gt;" stays as text. pre keeps its spacing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Html,
    testing::Values(
        HtmlCase{"paragraphs_and_spaces", "<p>One\n  two</p><p>three</p>", "One two\n\nthree"},
        HtmlCase{"scripts_styles_and_head_left_out",
                 "<html><head><title>T</title><style>p{}</style></head><body><script>alert(1)"
                 "</script>Text<!-- note --></body></html>",
                 "Text"},
        HtmlCase{"link_target_kept_as_text", "<a href=\"https://x.org/a?b=1&amp;c=2\">here</a>",
                 "here https://x.org/a?b=1&c=2"},
        HtmlCase{"link_whose_text_is_its_target", "<a href=\"http://x.org/\">http://x.org/</a>",
                 "http://x.org/"},
        HtmlCase{"anchor_within_the_page", "<a href=\"#top\">top</a>", "top"},
        HtmlCase{"entities_decoded_markup_text_kept", "<p>&lt;b&gt; &amp; caf&eacute;</p>",
                 "<b> & café"},
        HtmlCase{"breaks_and_list_items", "a<br>b<br><br>c<ul><li>d</li><li>e</li></ul>",
                 "a\nb\n\nc\n\nd\ne"},
        HtmlCase{"preformatted_spacing_kept", "<pre>  x\n    y</pre>", "  x\n    y"},
        HtmlCase{"unclosed_tags_recovered", "<div><p>open <b>bold", "open bold"},
        HtmlCase{"image_alternative_text", "see <img src=\"cid:x\" alt=\"[logo]\">", "see [logo]"},
        HtmlCase{"empty", "", ""}),
    CaseName<HtmlCase>);

// ---------------------------------------------------------------- headers

struct HeaderCase {
  // raw is the header value as it arrives, and decoded is the expected UTF-8.
  const char* name;
  std::string raw;
  std::string decoded;
};

class HeaderText : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderText, Decoded) { EXPECT_EQ(DecodeHeaderText(GetParam().raw), GetParam().decoded); }

// Only whitespace between two encoded words is dropped; other text between them stays. Raw 8-bit
// bytes that are not UTF-8 are read as Windows-1252. An encoded CR LF becomes two blanks and a NUL
// byte becomes one. In the split-character case the first word ends inside ü, so the two words'
// bytes must be joined before conversion. A word without its closing ?= is left untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderText,
    testing::Values(
        HeaderCase{"q_latin1",
                   "=?iso-8859-1?Q?Die_Hasen_und_die_Fr=F6sche?=", "Die Hasen und die Frösche"},
        HeaderCase{"b_utf8", "=?utf-8?B?SsO2cmc=?= <j@x.org>", "Jörg <j@x.org>"},
        HeaderCase{"adjacent_words_joined", "(=?ISO-8859-1?Q?a?= =?ISO-8859-1?Q?b?=)", "(ab)"},
        HeaderCase{"raw_8bit_latin1", "Caf\xe9", "Café"},
        HeaderCase{"raw_utf8", "Caf\xc3\xa9", "Café"},
        HeaderCase{"encoded_line_break_becomes_blanks", "=?utf-8?Q?a=0D=0Ab?=", "a  b"},
        HeaderCase{"nul_byte", std::string("a\0b", 3), "a b"},
        HeaderCase{"plain", "Lunch", "Lunch"},
        // "MySurvey" is padded: GMime alone stops there.
        HeaderCase{"adjacent_base64_first_padded",
                   "=?utf-8?B?TXlTdXJ2ZXk=?= "
                   "=?utf-8?B?LmNvbTogWW91IGhhdmUgYSBzdXJ2ZXkgd2FpdGluZyE=?= 91123105",
                   "MySurvey.com: You have a survey waiting! 91123105"},
        HeaderCase{"character_split_between_base64_words",
                   "=?utf-8?B?R3LD?=\r\n =?utf-8?B?vMOfZQ==?=", "Grüße"},
        HeaderCase{"text_between_base64_words_kept",
                   "=?utf-8?B?YQ==?= und =?utf-8?B?Yg==?=", "a und b"},
        HeaderCase{"base64_words_in_two_charsets", "=?iso-8859-1?B?5Q==?= =?utf-8?B?w6U=?=", "åå"},
        HeaderCase{"mailman_gb2312_label", "=?eucgb2312_cn?B?08q8/sHQse0=?=", "邮件列表"},
        HeaderCase{"ks_c_5601_label", "=?ks_c_5601-1987?B?sejDtrz2?=", "김철수"},
        HeaderCase{"misspelt_utf8_label_in_q", "=?uft-8?Q?Gr=C3=BC=C3=9Fe?=", "Grüße"},
        HeaderCase{"not_a_word_left_alone", "=?utf-8?B?no end", "=?utf-8?B?no end"}),
    CaseName<HeaderCase>);

// ---------------------------------------------------------------- charset names

struct CharsetNameCase {
  // label is a charset name as it appears in mail, and iconvName is what IconvCharsetName should
  // return for it.
  const char* name;
  std::string label;
  std::string iconvName;
};

class CharsetNames : public testing::TestWithParam<CharsetNameCase> {};

TEST_P(CharsetNames, MapToNamesIconvOpens) {
  // Besides the exact name, the test checks that iconv can open a converter from it to UTF-8.
  // iconv_open signals failure with (iconv_t)-1, and the handle is closed only when opening
  // succeeded.
  const std::string name = IconvCharsetName(GetParam().label);
  EXPECT_EQ(name, GetParam().iconvName);
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << name;
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
}

// Labels are trimmed, unquoted and matched without regard to case, and some are mapped to a
// superset such as GBK or CP949. A label the mapping does not change, like koi8-r, comes back
// exactly as given.
INSTANTIATE_TEST_SUITE_P(
    Cases, CharsetNames,
    testing::Values(CharsetNameCase{"mailman_gb2312", "eucgb2312_cn", "GBK"},
                    CharsetNameCase{"gb2312_read_as_its_superset", "GB2312", "GBK"},
                    CharsetNameCase{"korean", "ks_c_5601-1987", "CP949"},
                    CharsetNameCase{"sjis", "x-sjis", "CP932"},
                    CharsetNameCase{"utf8_without_hyphen", "utf8", "UTF-8"},
                    CharsetNameCase{"misspelt_utf8_any_case", "UFT-8", "UTF-8"},
                    CharsetNameCase{"quoted_and_blank", " \"x-euc-jp\" ", "EUC-JP"},
                    CharsetNameCase{"known_label_unchanged", "koi8-r", "koi8-r"}),
    CaseName<CharsetNameCase>);

// ---------------------------------------------------------------- uuencoded files

struct UuCase {
  // text is the input, and remaining is what should be left once the blocks are taken out. Each
  // found file is written as name, a colon and its bytes, so a single vector comparison checks
  // names, contents and order.
  const char* name;
  std::string text;
  std::string remaining;
  std::vector<std::string> files;  // "name:bytes"
};

class Uuencoded : public testing::TestWithParam<UuCase> {};

// WithoutUuencodedFiles returns the text without the blocks it decoded and appends each decoded
// file to files in the order the blocks appear.
TEST_P(Uuencoded, WholeBlocksTakenOut) {
  std::vector<UuencodedFile> files;
  EXPECT_EQ(WithoutUuencodedFiles(GetParam().text, files), GetParam().remaining);
  std::vector<std::string> found;
  for (const UuencodedFile& file : files) found.push_back(file.name + ":" + file.bytes);
  EXPECT_EQ(found, GetParam().files);
}

// "hello uuencoded world\n" and "x", as uuencode writes them.
const std::string kHelloBlock =
    "begin 644 hello.txt\n6:&5L;&\\@=75E;F-O9&5D('=O<FQD\"@``\n`\nend\n";
// This block uses CR LF line ends and a four-digit mode, so both must be accepted.
const std::string kXBlock = "begin 0600 x.bin\r\n!>```\r\n`\r\nend\r\n";

// A block is taken out only when it has a begin line with a mode and a name, lines that decode,
// and an end line. If any of these is missing, the text stays unchanged and no file is reported.
// An empty line may take the place of the line holding only a backquote.
INSTANTIATE_TEST_SUITE_P(Cases, Uuencoded,
                         testing::Values(UuCase{"block_in_text",
                                                "Here:\n" + kHelloBlock + "Bye\n",
                                                "Here:\nBye\n",
                                                {"hello.txt:hello uuencoded world\n"}},
                                         UuCase{"two_blocks_crlf_and_four_digit_mode",
                                                kXBlock + "and\n" + kHelloBlock,
                                                "and\n",
                                                {"x.bin:x", "hello.txt:hello uuencoded world\n"}},
                                         UuCase{"blank_line_for_the_empty_line_cut_by_a_mailer",
                                                "begin 644 x.bin\n!>```\n\nend\n",
                                                "",
                                                {"x.bin:x"}},
                                         UuCase{"without_end_stays",
                                                "begin 644 hello.txt\n!>```\n",
                                                "begin 644 hello.txt\n!>```\n",
                                                {}},
                                         UuCase{"prose_line_stays",
                                                "begin 644 x.bin\nthis is no uuencoding\nend\n",
                                                "begin 644 x.bin\nthis is no uuencoding\nend\n",
                                                {}},
                                         UuCase{"no_mode_stays",
                                                "begin the meeting\nend\n",
                                                "begin the meeting\nend\n",
                                                {}}),
                         CaseName<UuCase>);

// ---------------------------------------------------------------- names

struct PartNameCase {
  // suggested is the name the part carries, contentType picks the extension when no usable name is
  // left, and safe is the expected result.
  const char* name;
  std::string suggested;
  std::string contentType;
  std::string safe;
};

class PartNames : public testing::TestWithParam<PartNameCase> {};

// The 3 is the part's number, which shows up in fallback names such as part3.png. Every result
// must hold three rules whatever the input: no slash, at most kLongestPartNameBytes bytes, and
// valid UTF-8.
TEST_P(PartNames, AreSafe) {
  const PartNameCase& c = GetParam();
  std::string safe = SafePartName(c.suggested, 3, c.contentType);
  EXPECT_EQ(safe, c.safe);
  EXPECT_EQ(safe.find('/'), std::string::npos);
  EXPECT_LE(safe.size(), kLongestPartNameBytes);
  EXPECT_TRUE(IsValidUtf8(safe));
}

// kLongName is 304 bytes and comes back as 196 a's plus .txt, 200 bytes with the extension kept.
// In kLongUtf8Name, keeping even one é would need 195 + 2 + 4 = 201 bytes, so both é go whole
// rather than half a character staying.
const std::string kLongName = std::string(300, 'a') + ".txt";
const std::string kLongUtf8Name = std::string(195, 'a') + "éé.txt";

// Only the last path component is kept, with slash and backslash both acting as separators.
// Bidirectional overrides and C0 and C1 controls are removed and blanks are trimmed. An empty
// name, ".", ".." or a bare directory becomes part3 with an extension from the type, and .bin when
// the type is unknown or empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, PartNames,
    testing::Values(
        PartNameCase{"plain", "report.pdf", "application/pdf", "report.pdf"},
        PartNameCase{"parent_directory", "../x", "", "x"},
        PartNameCase{"absolute_path", "/etc/passwd", "", "passwd"},
        PartNameCase{"windows_path", "..\\..\\win.ini", "", "win.ini"},
        PartNameCase{"right_to_left_override", "invoice\u202Etxt.exe", "", "invoicetxt.exe"},
        PartNameCase{"controls",
                     "a\x01\x1b\x7f"
                     "b\u0085.txt",
                     "", "ab.txt"},
        PartNameCase{"empty_named_by_type", "", "image/png", "part3.png"},
        PartNameCase{"dot", ".", "application/x-unknown", "part3.bin"},
        PartNameCase{"dot_dot", "..", "", "part3.bin"},
        PartNameCase{"only_a_slash", "dir/", "text/plain", "part3.txt"},
        PartNameCase{"blanks_trimmed", "  a b.txt  ", "", "a b.txt"},
        PartNameCase{"long_keeps_extension", kLongName, "", std::string(196, 'a') + ".txt"},
        PartNameCase{"long_cut_between_characters", kLongUtf8Name, "",
                     std::string(195, 'a') + ".txt"},
        PartNameCase{"invalid_utf8_read_as_windows1252", "caf\xe9.txt", "", "café.txt"}),
    CaseName<PartNameCase>);

// The number goes before the last extension. A name whose only dot is the leading one counts as
// having no extension, so ".hidden" becomes ".hidden2".
TEST(PartNames, NumberedBeforeTheExtension) {
  EXPECT_EQ(NumberedName("dup.txt", 1), "dup1.txt");
  EXPECT_EQ(NumberedName("noextension", 12), "noextension12");
  EXPECT_EQ(NumberedName(".hidden", 2), ".hidden2");
}

// raw is the input name, and deleteThem chooses between removing illegal characters and replacing
// each with the given "_". result is the expected name.
struct FileNameCase {
  const char* name;
  std::string raw;
  bool deleteThem;
  std::string result;
};

class Utf8FileNames : public testing::TestWithParam<FileNameCase> {};

TEST_P(Utf8FileNames, KeepLettersOfAnyScript) {
  const FileNameCase& c = GetParam();
  EXPECT_EQ(WithoutIllegalUtf8Characters(c.raw, c.deleteThem, "_"), c.result);
}

// Letters of any script and blanks are kept, while ':', '/', '.' and '?' are illegal.
// Bidirectional controls and C1 controls count as illegal too. Each invalid byte is replaced on
// its own, so two such bytes give two underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8FileNames,
    testing::Values(FileNameCase{"letters_kept", "Привет 日本語 Café", false, "Привет 日本語 Café"},
                    FileNameCase{"ascii_rule_still_applies", "Re: a/b.c?", false, "Re_ a_b_c_"},
                    FileNameCase{"deleted", "Re: a/b.c?", true, "Re abc"},
                    FileNameCase{"bidi_and_c1_controls", "a\u202Eb\u0085c\u2066", false, "a_b_c_"},
                    FileNameCase{"invalid_bytes_one_each",
                                 "a\xff\xfe"
                                 "b",
                                 false, "a__b"}),
    CaseName<FileNameCase>);

// The links' percent-encoding is tested with the encoder (file_uri_test).
TEST(PartLinks, NamesAreEscapedAsHtmlText) {
  // The five characters shown cover what matters in text and in double-quoted attributes: <, >, "
  // and & are each replaced by their entity.
  EXPECT_EQ(EscapeHtmlText("<a href=\"x\">&"), "&lt;a href=&quot;x&quot;&gt;&amp;");
}

}  // namespace
}  // namespace parlune
