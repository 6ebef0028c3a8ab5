// Reads any page with the product's reader, on each scan path that the
// processor runs, and with the reader before it, with either decimal
// separator and in both number modes: both must give the same rows and end
// the same way, at the same line with the same message.
//
// Input: the first byte picks the separator, the rest is the page.

#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "standings/classic_page_reader.h"
#include "standings/scan_kernels.h"
#include "testdata/reference_standings_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char separator = (data[0] & 1) ? ',' : '.';
  const std::string_view page(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (const bool allowFloats : {false, true}) {
    const updater::PageRead before =
        updater::reference::ParseStandingsAsBefore(page, separator, allowFloats);
    for (const updater::scan_kernels::Path path : updater::scan_kernels::BuiltPaths()) {
      if (!updater::scan_kernels::Use(path)) continue;
      const updater::PageRead now = updater::ParseStandings(page, separator, allowFloats);
      FUZZ_REQUIRE(now.rows == before.rows);
      FUZZ_REQUIRE(now.stop == before.stop);
      FUZZ_REQUIRE(now.stopLine == before.stopLine);
      FUZZ_REQUIRE(now.detail == before.detail);
    }
  }
  return 0;
}
