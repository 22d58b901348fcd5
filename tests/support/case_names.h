// Readable names for table-driven tests whose case structs carry a `name`:
// CaseName gives the test's name suffix, PrintTo makes failure messages name
// the case instead of dumping its bytes. Bring both into the test file's own
// namespace with `using test::CaseName; using test::PrintTo;`.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace parlune::test {

template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& tc) {
  return tc.param.name;
}

template <class Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

}  // namespace parlune::test
