#include "standings/standings_parser.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "standings/locale_number.h"
#include "standings/member_fields.h"
#include "standings/page_scanner.h"
#include "standings/read_stop.h"

namespace updater {

namespace {

// The member link. Its 'v' and 'b' seldom stand seven bytes apart elsewhere,
// also not in links to other pages of the site ("viewitem.php").
constexpr SearchText kMarker{"href=\"viewmember.php", 6, 13};
constexpr std::size_t kPointsLineDistance =
    7;  // the points line lies seven lines below the marker line

// The stop message quotes no more than this of a points text.
constexpr std::size_t kQuotedPointsBytes = 40;

std::string BadPointsMessage(std::string_view points) {
  if (points.size() <= kQuotedPointsBytes) return ConvertErrorMessage(points);
  return ConvertErrorMessage(std::string(points.substr(0, kQuotedPointsBytes)) + "...");
}

// Room for more rows when the list is full. Once enough rows give the rate,
// as many as the part of the page read so far promises for the whole page,
// so that a long list is neither moved again and again nor left with twice
// the room it needs; at least an eighth more, so that growth stays geometric.
void MakeRoomForRow(std::vector<MemberRow>& rows, std::size_t readBytes, std::size_t pageBytes) {
  constexpr std::size_t kRowsForARate = 1024;
  if (rows.size() < rows.capacity() || rows.size() < kRowsForARate) return;
  const double promised = static_cast<double>(rows.size()) * static_cast<double>(pageBytes) /
                          static_cast<double>(readBytes);
  const auto promisedRows = static_cast<std::size_t>(promised * (1 + 1.0 / 64));
  rows.reserve(std::max(promisedRows, rows.size() + rows.size() / 8));
}

// `lineIndex`: the member link line's index, counted from 0 as the page's lines are.
StandingsResult Stopped(StandingsResult result, StandingsResult::End end, std::size_t lineIndex,
                        std::string error) {
  result.end = end;
  result.stopLine = lineIndex + 1;
  result.error = std::move(error);
  return result;
}

}  // namespace

StandingsResult ParseStandings(std::string_view page, char decimalSeparator, bool allowFloats) {
  PageScanner scanner(page);
  StandingsResult result;

  std::size_t searchFrom = 0;  // always the start of a line
  std::size_t markerPos;
  while ((markerPos = scanner.Find<kMarker>(searchFrom)) != PageScanner::kNotFound) {
    const std::size_t lineStart = scanner.LineStart(searchFrom, markerPos);
    const std::optional<PageScanner::Lines> lines =
        scanner.LineAndLineBelow(markerPos + kMarker.text.size(), kPointsLineDistance);
    if (!lines) {
      const std::size_t line = scanner.LineNumber(lineStart);
      return Stopped(
          std::move(result), StandingsResult::End::MissingPointsLine, line,
          "List index out of bounds (" + std::to_string(line + kPointsLineDistance) + ")");
    }
    std::string name = ReadName(scanner.Slice(lineStart, lines->end));
    const PointsField field = ReadPointsField(lines->below);
    if (!name.empty() && !field.points.empty() && field.hasClass) {
      std::optional<std::string> points =
          allowFloats ? std::nullopt : PlainWholeNumberText(field.points, decimalSeparator);
      if (!points) {
        const std::string separated = WithDecimalSeparator(field.points, decimalSeparator);
        points = NumberText(separated, decimalSeparator, allowFloats);
        if (!points) {
          return Stopped(std::move(result), StandingsResult::End::BadPoints,
                         scanner.LineNumber(lineStart), BadPointsMessage(separated));
        }
      }
      MakeRoomForRow(result.rows, markerPos + 1, page.size());
      MemberRow& row = result.rows.emplace_back();
      row.name = std::move(name);
      row.points = std::move(*points);
    }

    searchFrom = lines->nextStart;
  }
  return result;
}

std::string DescribeStop(const StandingsResult& result) {
  if (result.end == StandingsResult::End::Complete) return {};
  return PageReadStopped(result.stopLine, result.error);
}

}  // namespace updater
