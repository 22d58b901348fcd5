// A settings store in memory that also records every write, in order.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/options/option_store.h"

namespace parlune::test {

class MemoryStore : public SettingsStore {
 public:
  using Entries = std::vector<std::pair<std::string, std::string>>;

  MemoryStore() = default;
  // Starting entries fill values but are not recorded in writes.
  explicit MemoryStore(const Entries& entries) : values(entries.begin(), entries.end()) {}

  std::string read(std::string_view key) override {
    // The transparent std::less<> lets a string_view key be looked up without building a
    // std::string.
    auto found = values.find(key);
    // A missing key reads as "", the same as a key stored empty.
    return found == values.end() ? std::string() : found->second;
  }
  void write(std::string_view key, std::string_view value) override {
    values[std::string(key)] = std::string(value);
    // Every write is kept, repeats of a key included, while values holds only the last.
    writes.emplace_back(key, value);
  }

  // The keys written, in order.
  std::vector<std::string> writtenKeys() const {
    std::vector<std::string> keys;
    for (const auto& entry : writes) keys.push_back(entry.first);
    return keys;
  }

  std::map<std::string, std::string, std::less<>> values;
  Entries writes;
};

}  // namespace parlune::test
