// Whole runs compared byte for byte with expected output trees: each folder
// under tests/data/golden/ is one case, in the format that
// tests/support/case_runner.h describes. A new case is new files, not new code.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/case_names.h"
#include "support/case_runner.h"

namespace parlune::test {
namespace {

using ::parlune::test::PrintTo;

class Golden : public testing::TestWithParam<CaseFolder> {};

TEST_P(Golden, OutputTreeAndStatusLinesMatch) {
  CaseRun run;
  RunCase(GetParam(), run);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Golden,
    testing::ValuesIn(CaseFoldersIn(std::filesystem::path(PARLUNE_TEST_DATA_DIR) / "golden")),
    CaseTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Golden);

}  // namespace
}  // namespace parlune::test
