/*
 * Reads each seed as raw bytes, in whatever order the folder yields the files; an empty one is
 * skipped because substr(1) on it would throw.
 */
#include "testdata/fuzz_seeds.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace updater::testdata {

std::vector<SeedPage> StandingsSeedPages() {
  std::vector<SeedPage> pages;
  for (const auto& entry : std::filesystem::directory_iterator(UPDATER_STANDINGS_SEEDS)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string input{std::istreambuf_iterator<char>(file), {}};
    if (!input.empty()) pages.push_back({entry.path().string(), input.substr(1)});
  }
  return pages;
}

}  // namespace updater::testdata
