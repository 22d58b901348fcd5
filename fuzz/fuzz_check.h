// What every fuzz target uses: a property check that stops the fuzzer with
// a readable report when a property fails, and mailbox bytes kept plain.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/engine/compressed_input.h"

namespace parlune::fuzz {

// Stops the run (libFuzzer then saves the input) when `holds` is false.
inline void Require(bool holds, std::string_view property, std::string_view detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "\nPROPERTY FAILED: %.*s\n%.*s\n", static_cast<int>(property.size()),
               property.data(), static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// `bytes` as a plain mailbox: bytes that open as a compressed file does are
// read through its decompressor (the decompress target's ground), so a line
// break goes before them.
inline std::string Uncompressed(std::string bytes) {
  if (CompressionOf(bytes) != Compression::None) bytes.insert(0, "\n");
  return bytes;
}

}  // namespace parlune::fuzz
