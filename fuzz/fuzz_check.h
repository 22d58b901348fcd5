// What every fuzz target uses: a property check that stops the fuzzer with
// a readable report when a property fails.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace parlune::fuzz {

// Stops the run (libFuzzer then saves the input) when `holds` is false.
inline void Require(bool holds, std::string_view property, std::string_view detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "\nPROPERTY FAILED: %.*s\n%.*s\n", static_cast<int>(property.size()),
               property.data(), static_cast<int>(detail.size()), detail.data());
  std::abort();
}

}  // namespace parlune::fuzz
