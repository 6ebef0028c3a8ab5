// Parses any page with either decimal separator and both number modes, and
// checks what the rows and the stop information promise: names in UTF-8 and
// points that the export can write, the same members in both modes, a stop that
// names a member link line, and the same result for the same lines however
// they are broken and whatever follows the first zero byte.
//
// Input: the first byte picks the separator, the rest is the page.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_lines.h"
#include "standings/classic_page_reader.h"
#include "standings/locale_number.h"
#include "standings/member_name.h"

namespace {

using updater::MemberRow;
using updater::PageRead;
using updater::ParseStandings;
using updater::ReadStop;

constexpr std::string_view kMarker = "href=\"viewmember.php";
constexpr std::string_view kDotSlashMarker = "href=\"./viewmember.php";
constexpr std::size_t kPointsLineDistance = 7;

using updater::fuzz::SplitLines;

std::string JoinLines(const std::vector<std::string_view>& lines, std::string_view lineBreak) {
  std::string page;
  for (const std::string_view line : lines) page.append(line).append(lineBreak);
  return page;
}

bool SameResult(const PageRead& a, const PageRead& b) {
  return a.rows == b.rows && a.stop == b.stop && a.stopLine == b.stopLine && a.detail == b.detail;
}

bool IsWholeNumberText(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The general format keeps 15 significant digits, so the doubles nearest the
// top of the range are written as this text, which is beyond the range and
// reads back as no number.
bool IsLargestDoubleRoundedUp(std::string_view text, char separator) {
  if (text.starts_with('-')) text.remove_prefix(1);
  return text == "1" + std::string(1, separator) + "79769313486232E+308";
}

void CheckRows(const PageRead& result, char separator, bool allowFloats) {
  for (const MemberRow& row : result.rows) {
    FUZZ_REQUIRE(!row.name.empty() && updater::IsValidUtf8(row.name));
    FUZZ_REQUIRE(row.name.find('\0') == std::string::npos);
    if (allowFloats) {
      FUZZ_REQUIRE(updater::TryReadLocaleNumber(row.points, separator).has_value() ||
                   IsLargestDoubleRoundedUp(row.points, separator));
    } else {
      FUZZ_REQUIRE(IsWholeNumberText(row.points));
    }
  }
}

bool IsMarkerLine(std::string_view line) {
  return line.find(kMarker) != std::string_view::npos ||
         line.find(kDotSlashMarker) != std::string_view::npos;
}

std::size_t MarkerLinesBefore(const std::vector<std::string_view>& lines, std::size_t end) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(end), IsMarkerLine));
}

void CheckStop(const PageRead& result, const std::vector<std::string_view>& lines, char separator) {
  if (result.stop == ReadStop::kNone) {
    FUZZ_REQUIRE(result.stopLine == 0 && result.detail.empty());
    FUZZ_REQUIRE(result.rows.size() <= MarkerLinesBefore(lines, lines.size()));
    return;
  }
  FUZZ_REQUIRE(result.stopLine >= 1 && result.stopLine <= lines.size());
  // As indexes into the lines: a points stop names the points line, seven
  // lines below the marker line, a missing points line the marker line.
  const std::size_t stopLine = result.stopLine - 1;
  const bool pointsStop = result.stop == ReadStop::kPointsNotANumber;
  FUZZ_REQUIRE(!pointsStop || stopLine >= kPointsLineDistance);
  const std::size_t markerLine = pointsStop ? stopLine - kPointsLineDistance : stopLine;
  FUZZ_REQUIRE(IsMarkerLine(lines[markerLine]));
  FUZZ_REQUIRE(result.rows.size() <= MarkerLinesBefore(lines, markerLine));
  if (result.stop == ReadStop::kPointsLineMissing) {
    FUZZ_REQUIRE(markerLine + kPointsLineDistance >= lines.size());
    FUZZ_REQUIRE(result.detail.empty());
    return;
  }
  FUZZ_REQUIRE(result.stop == ReadStop::kPointsNotANumber);
  FUZZ_REQUIRE(markerLine + kPointsLineDistance < lines.size());
  FUZZ_REQUIRE(!result.detail.empty());
  FUZZ_REQUIRE(!updater::TryReadLocaleNumber(result.detail, separator).has_value());
  FUZZ_REQUIRE(lines[markerLine + kPointsLineDistance].find("class=") != std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char separator = (data[0] & 1) ? ',' : '.';
  const std::string_view page(reinterpret_cast<const char*>(data) + 1, size - 1);

  const PageRead floats = ParseStandings(page, separator, true);
  const PageRead whole = ParseStandings(page, separator, false);
  CheckRows(floats, separator, true);
  CheckRows(whole, separator, false);

  // The mode changes only how points are written.
  FUZZ_REQUIRE(floats.rows.size() == whole.rows.size());
  for (std::size_t i = 0; i < floats.rows.size(); ++i)
    FUZZ_REQUIRE(floats.rows[i].name == whole.rows[i].name);
  FUZZ_REQUIRE(floats.stop == whole.stop && floats.stopLine == whole.stopLine &&
               floats.detail == whole.detail);

  const std::string_view text = page.substr(0, page.find('\0'));
  const std::vector<std::string_view> lines = SplitLines(text);
  CheckStop(floats, lines, separator);

  // Only the lines count: the same lines with other breaks, or with anything
  // after a zero byte, read the same.
  for (const std::string_view lineBreak : {"\n", "\r", "\r\n"}) {
    FUZZ_REQUIRE(SameResult(floats, ParseStandings(JoinLines(lines, lineBreak), separator, true)));
  }
  std::string withTail(text);
  withTail.append(1, '\0').append(page);
  FUZZ_REQUIRE(SameResult(floats, ParseStandings(withTail, separator, true)));
  return 0;
}
