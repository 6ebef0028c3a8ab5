// Reads any page as a points export with either decimal separator, both
// number modes and three pool choices, and checks what the result promises:
// rows only where the read did not end in the site's error, the same players
// in both modes, a stop on a line of the page with its reason, a status text
// for every read that did not complete, and lines counted from the page's
// start, blanks before the document included.
//
// Input: the first byte picks the separator (bit 0) and the pool (bits 1-2:
// the first one, "1" or "2"); the rest is the page.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_lines.h"
#include "standings/points_export.h"

namespace {

using updater::PointsExportResult;
using End = PointsExportResult::End;

bool SameRead(const PointsExportResult& a, const PointsExportResult& b) {
  return a.rows == b.rows && a.end == b.end && a.stopLine == b.stopLine && a.message == b.message;
}

void CheckResult(const PointsExportResult& result, std::size_t pageLines) {
  for (const updater::MemberRow& row : result.rows) {
    FUZZ_REQUIRE(!row.name.empty());
    FUZZ_REQUIRE(!row.points.empty());
  }
  FUZZ_REQUIRE(updater::DescribeEnd(result).empty() == (result.end == End::Complete));
  if (result.end == End::SiteError) FUZZ_REQUIRE(result.rows.empty());
  if (result.end == End::Stopped) {
    FUZZ_REQUIRE(result.stopLine >= 1 && result.stopLine <= pageLines + 1);
    FUZZ_REQUIRE(!result.message.empty());
  } else {
    FUZZ_REQUIRE(result.stopLine == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char separator = (data[0] & 1) ? ',' : '.';
  constexpr std::string_view kPools[] = {"", "1", "2", ""};
  const std::string_view pool = kPools[(data[0] >> 1) & 3];
  const std::string_view page(reinterpret_cast<const char*>(data) + 1, size - 1);

  const auto floats = updater::ReadPointsExport(page, pool, separator, true);
  const auto whole = updater::ReadPointsExport(page, pool, separator, false);
  FUZZ_REQUIRE(floats.has_value() == whole.has_value());
  if (!floats) return 0;

  const std::size_t lines = updater::fuzz::SplitLines(page.substr(0, page.find('\0'))).size();
  CheckResult(*floats, lines);
  CheckResult(*whole, lines);
  // The mode changes only how points are written.
  FUZZ_REQUIRE(floats->rows.size() == whole->rows.size());
  for (std::size_t i = 0; i < floats->rows.size(); ++i)
    FUZZ_REQUIRE(floats->rows[i].name == whole->rows[i].name);
  FUZZ_REQUIRE(floats->end == whole->end && floats->stopLine == whole->stopLine);

  // One more line break in front moves a stop one line down and changes nothing else.
  const auto shifted = updater::ReadPointsExport("\n" + std::string(page), pool, separator, true);
  FUZZ_REQUIRE(shifted.has_value());
  PointsExportResult expected = *floats;
  if (expected.end == End::Stopped) ++expected.stopLine;
  FUZZ_REQUIRE(SameRead(*shifted, expected));
  return 0;
}
