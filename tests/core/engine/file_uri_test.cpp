// The href of a reply link: every byte of the path that could end, cut or
// change the link is percent-encoded; the path itself is not altered.
#include "core/engine/file_uri.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_names.h"

namespace parlune {
namespace {

using test::CaseName;
using test::PrintTo;

struct UriCase {
  const char* name;
  std::string path;
  std::string uri;
};

class FileUriTest : public ::testing::TestWithParam<UriCase> {};

TEST_P(FileUriTest, Encodes) { EXPECT_EQ(FileUri(GetParam().path), GetParam().uri); }

INSTANTIATE_TEST_SUITE_P(
    Cases, FileUriTest,
    ::testing::Values(
        UriCase{"UnreservedBytesStay", "/out/Az09-._~/x.htm", "file:///out/Az09-._~/x.htm"},
        UriCase{"Blank", "/out/Re  Lunch.htm", "file:///out/Re%20%20Lunch.htm"},
        UriCase{"FragmentMark", "/out/#1.htm", "file:///out/%231.htm"},
        UriCase{"PercentSign", "/out/100%.htm", "file:///out/100%25.htm"},
        UriCase{"QueryMark", "/out/why?.htm", "file:///out/why%3F.htm"},
        UriCase{"QuoteAndAngles", "/o\"<>/x", "file:///o%22%3C%3E/x"},
        UriCase{"Parentheses", "/out/(Ann).htm", "file:///out/%28Ann%29.htm"},
        UriCase{"NonAsciiBytes", "/out/Caf\xC3\xA9.htm", "file:///out/Caf%C3%A9.htm"},
        UriCase{"ControlAndHighBytes", std::string("/\x01\x7F\xFF", 4), "file:///%01%7F%FF"},
        UriCase{"Empty", "", "file://"}),
    CaseName<UriCase>);

}  // namespace
}  // namespace parlune
