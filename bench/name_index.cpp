// Whether the export's own name index earns its keep: the member names of a
// page at the download cap put into it and looked up again, beside the same
// done with std::unordered_map. scripts/bench prints the two side by side.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "export/name_index.h"
#include "testdata/standings_page.h"

namespace {

// Names shaped like the game's, all different.
const std::vector<std::string>& CapNames() {
  static const std::vector<std::string> names = [] {
    constexpr auto kCount = static_cast<std::uint64_t>(updater::testdata::kMembersAtTheCap);
    std::vector<std::string> made;
    made.reserve(kCount);
    // 7919 is prime to the count, so the numbers are a shuffle of 0 to kCount - 1.
    for (std::uint64_t i = 0; i < kCount; ++i)
      made.push_back("Member" + std::to_string(i * 7919 % kCount));
    return made;
  }();
  return names;
}

void BM_NameIndexAtTheCap(benchmark::State& state) {
  const std::vector<std::string>& names = CapNames();
  const auto nameOf = [&names](std::uint32_t entry) { return std::string_view(names[entry]); };
  for (auto _ : state) {
    updater::NameIndex index;
    index.Reserve(names.size());
    for (std::uint32_t i = 0; i < names.size(); ++i) index.FindOrAdd(names[i], i, nameOf);
    std::uint64_t found = 0;
    for (const std::string& name : names) found += index.Find(name, nameOf);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_NameIndexAtTheCap)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NameMapAtTheCap(benchmark::State& state) {
  const std::vector<std::string>& names = CapNames();
  for (auto _ : state) {
    std::unordered_map<std::string_view, std::uint32_t> index;
    index.reserve(names.size());
    for (std::uint32_t i = 0; i < names.size(); ++i) index.try_emplace(names[i], i);
    std::uint64_t found = 0;
    for (const std::string& name : names) found += index.find(name)->second;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_NameMapAtTheCap)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
