// Reads any page that is told to be a points export with either decimal
// separator, both number modes and four pool fragments, and checks what the
// result promises: UTF-8 names, rows only where the read did not end in the
// site's error or a missing pool, the same players in both modes, a stop on a
// line of the page with its reason, a status text for every read that did not
// complete, and lines counted from the page's start, blanks before the
// document included.
//
// Input: the first byte picks the separator (bit 0) and the fragment (bits
// 1-2: none, "pool=1", "pool= 2" or "pool=x"); the rest is the page.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_lines.h"
#include "standings/member_name.h"
#include "standings/plus_export_reader.h"

namespace {

using updater::DocumentFault;
using updater::PageRead;
using updater::ReadStop;

bool SameRead(const PageRead& a, const PageRead& b) {
  return a.rows == b.rows && a.stop == b.stop && a.stopLine == b.stopLine && a.detail == b.detail &&
         a.fault == b.fault && a.byte == b.byte && a.pools == b.pools;
}

// A stop at a line of the document.
bool StopsInTheDocument(const PageRead& result) {
  return result.stop == ReadStop::kPointsNotANumber || result.stop == ReadStop::kDocumentFault;
}

void CheckResult(const PageRead& result, std::size_t pageLines) {
  for (const updater::MemberRow& row : result.rows) {
    FUZZ_REQUIRE(!row.name.empty() && updater::IsValidUtf8(row.name));
    FUZZ_REQUIRE(!row.points.empty());
  }
  if (result.stop == ReadStop::kSiteAnswer) FUZZ_REQUIRE(result.rows.empty());
  if (result.stop == ReadStop::kNoPool) {
    FUZZ_REQUIRE(result.rows.empty() && !result.detail.empty());
  } else {
    FUZZ_REQUIRE(result.pools.empty());
  }
  if (StopsInTheDocument(result)) {
    FUZZ_REQUIRE(result.stopLine >= 1 && result.stopLine <= pageLines + 1);
    // The points' text, the XML reader's words or the encoding's name; or a code alone.
    const bool saysWhat = result.fault == DocumentFault::kXml ||
                          result.fault == DocumentFault::kUnsupportedEncoding ||
                          result.stop == ReadStop::kPointsNotANumber;
    FUZZ_REQUIRE(saysWhat == !result.detail.empty());
    FUZZ_REQUIRE((result.stop == ReadStop::kDocumentFault) ==
                 (result.fault != DocumentFault::kNone));
  } else {
    FUZZ_REQUIRE(result.stopLine == 0);
  }
  if (result.stop == ReadStop::kNone) FUZZ_REQUIRE(result.detail.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char separator = (data[0] & 1) ? ',' : '.';
  constexpr std::string_view kFragments[] = {"", "pool=1", "pool= 2", "pool=x"};
  const auto pool = updater::PoolFromFragment(kFragments[(data[0] >> 1) & 3]);
  const std::string_view page(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!updater::IsPointsExport(page)) return 0;

  const auto floats = updater::ReadPointsExport(page, pool, separator, true);
  const auto whole = updater::ReadPointsExport(page, pool, separator, false);

  const std::size_t lines = updater::fuzz::SplitLines(page.substr(0, page.find('\0'))).size();
  CheckResult(floats, lines);
  CheckResult(whole, lines);
  // The mode changes only how points are written.
  FUZZ_REQUIRE(floats.rows.size() == whole.rows.size());
  for (std::size_t i = 0; i < floats.rows.size(); ++i)
    FUZZ_REQUIRE(floats.rows[i].name == whole.rows[i].name);
  FUZZ_REQUIRE(floats.stop == whole.stop && floats.stopLine == whole.stopLine);

  // One more line break in front moves a stop one line down and changes nothing else.
  const std::string shiftedPage = "\n" + std::string(page);
  FUZZ_REQUIRE(updater::IsPointsExport(shiftedPage));
  const auto shifted = updater::ReadPointsExport(shiftedPage, pool, separator, true);
  PageRead expected = floats;
  if (StopsInTheDocument(expected)) ++expected.stopLine;
  FUZZ_REQUIRE(SameRead(shifted, expected));
  return 0;
}
