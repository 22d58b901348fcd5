// The desktop program's --version and --help: answered only when asked, before
// a "--", and every other argument left for the program and its toolkit.
#include "desktop/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/base/version.h"
#include "support/case_names.h"

namespace parlune {
namespace {

using test::CaseName;
using test::PrintTo;

// One row of the table: the arguments given, the status AnswerInformationFlags must return
// (nullopt meaning the program goes on to start), and the text the output must begin with, where
// an empty string demands no output at all.
struct FlagCase {
  std::string name;
  std::vector<std::string> args;
  std::optional<int> status;
  std::string outputStart;
};

class InformationFlags : public testing::TestWithParam<FlagCase> {};

// rfind from position 0 can only match at the very start, so comparing its result with 0 checks
// that the output begins with outputStart while the rest of the help or licence text may vary.
TEST_P(InformationFlags, AnswerOrStart) {
  const FlagCase& c = GetParam();
  std::ostringstream out;
  EXPECT_EQ(AnswerInformationFlags(c.args, out), c.status);
  if (c.outputStart.empty()) {
    EXPECT_EQ(out.str(), "");
  } else {
    EXPECT_EQ(out.str().rfind(c.outputStart, 0), 0u) << out.str();
  }
}

// Built from kProgramVersion, so the expected line follows the program's version rather than a
// fixed number.
const std::string kVersionLine = std::string("parlune ") + kProgramVersion + "\n";

INSTANTIATE_TEST_SUITE_P(
    DesktopCommandLine, InformationFlags,
    testing::Values(FlagCase{"NoArguments", {}, std::nullopt, ""},
                    FlagCase{"Version", {"--version"}, 0, kVersionLine},
                    FlagCase{"VersionAfterToolkitOption",
                             {"-platform", "offscreen", "--version"},
                             0,
                             kVersionLine},
                    FlagCase{"LongHelp", {"--help"}, 0, "Usage: parlune "},
                    FlagCase{"ShortHelp", {"-h"}, 0, "Usage: parlune "},
                    FlagCase{"ToolkitOptionsOnly", {"-style", "fusion"}, std::nullopt, ""},
                    FlagCase{"AfterDoubleDash", {"--", "--version"}, std::nullopt, ""},
                    FlagCase{"NearMiss", {"-version", "--versions", "--help=1"}, std::nullopt, ""}),
    CaseName<FlagCase>);

// Unlike the prefix checks in the table, this pins the whole output: the version line followed
// directly by kLicenceNotice, which must name the licence identifier.
TEST(InformationFlagsExact, VersionIsTheVersionLineAndTheLicence) {
  std::ostringstream out;
  ASSERT_EQ(AnswerInformationFlags({"--version"}, out), 0);
  EXPECT_EQ(out.str(), kVersionLine + kLicenceNotice);
  EXPECT_NE(out.str().find("GPL-3.0-or-later"), std::string::npos);
}

}  // namespace
}  // namespace parlune
