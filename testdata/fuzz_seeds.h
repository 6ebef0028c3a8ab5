#pragma once
// The seed inputs of the standings reader's fuzz target, which the tests read
// as pages too.

#include <string>
#include <vector>

namespace updater::testdata {

struct SeedPage {
  std::string file;
  std::string page;  // the input without its first byte, which picks the separator
};

// Every seed of fuzz/corpus/fuzz_standings_parser but an empty one.
std::vector<SeedPage> StandingsSeedPages();

}  // namespace updater::testdata
