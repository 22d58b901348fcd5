// Links to written files (reply links, saved parts, index pages): every byte
// of the path that could end, cut or change the link is percent-encoded; the
// path itself is not altered.
#include "core/engine/file_uri.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_names.h"

namespace parlune {
namespace {

using test::CaseName;
using test::PrintTo;

struct EncodingCase {
  const char* name;
  std::string path;
  std::string encoded;
};

class PercentEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(PercentEncodingTest, EncodesEveryByteButTheUnreservedOnes) {
  const EncodingCase& c = GetParam();
  EXPECT_EQ(PercentEncoded(c.path), c.encoded);
  EXPECT_EQ(FileUri(c.path), "file://" + c.encoded);
  std::string appended = "x/";
  AppendPercentEncoded(appended, c.path);
  EXPECT_EQ(appended, "x/" + c.encoded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PercentEncodingTest,
    ::testing::Values(
        EncodingCase{"UnreservedBytesStay", "/out/Az09-._~/x.htm", "/out/Az09-._~/x.htm"},
        EncodingCase{"Blank", "/out/Re  Lunch.htm", "/out/Re%20%20Lunch.htm"},
        EncodingCase{"FragmentMark", "/out/#1.htm", "/out/%231.htm"},
        EncodingCase{"PercentSign", "/out/100%.htm", "/out/100%25.htm"},
        EncodingCase{"QueryMark", "/out/why?.htm", "/out/why%3F.htm"},
        EncodingCase{"QuoteAndAngles", "/o\"<>/x", "/o%22%3C%3E/x"},
        EncodingCase{"Parentheses", "/out/(Ann).htm", "/out/%28Ann%29.htm"},
        EncodingCase{"NonAsciiBytes", "/out/Caf\xC3\xA9.htm", "/out/Caf%C3%A9.htm"},
        EncodingCase{"ControlAndHighBytes", std::string("/\x01\x7F\xFF", 4), "/%01%7F%FF"},
        EncodingCase{"Empty", "", ""},
        // Names relative to the page or message file that links them.
        EncodingCase{"NameWithBlanksAndParentheses", "Re  Lunch (Ann).htm",
                     "Re%20%20Lunch%20%28Ann%29.htm"},
        EncodingCase{"NameWithPercentFragmentAndUnreserved", "100% #1 ~a_b-c.txt",
                     "100%25%20%231%20~a_b-c.txt"},
        EncodingCase{"Utf8AndLatin1Bytes", "caf\xC3\xA9\xE9", "caf%C3%A9%E9"},
        EncodingCase{"SavedPartInItsFolder", "A b.files/x#1%.pdf", "A%20b.files/x%231%25.pdf"},
        EncodingCase{"ColonAndQuote", "\xC3\xA9:\"", "%C3%A9%3A%22"}),
    CaseName<EncodingCase>);

}  // namespace
}  // namespace parlune
