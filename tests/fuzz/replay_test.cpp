// The fuzzer's histories, replayed without the fuzzer, so that they run in every build.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "history.h"

namespace tolvane::test {
namespace {

// Inputs kept from the fuzzer, for what they reach.
TEST(History, StoredOnesRunClean) {
  int played = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TOLVANE_HISTORIES_PATH)) {
    std::cout << entry.path().filename() << std::endl;
    std::ifstream file(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
    playHistory(bytes.data(), bytes.size());
    ++played;
  }
  EXPECT_GT(played, 0);
}

TEST(History, SeededOnesRunCleanAndGetDeep) {
  std::mt19937 random(1);
  HistoryDepth total;
  for (int history = 0; history < 16; ++history) {
    std::vector<uint8_t> bytes(400);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    const HistoryDepth depth = playHistory(bytes.data(), bytes.size());
    total.found += depth.found;
    total.foundAgain += depth.foundAgain;
  }
  EXPECT_GT(total.found, 500);
  EXPECT_GT(total.foundAgain, 5);
}

}  // namespace
}  // namespace tolvane::test
