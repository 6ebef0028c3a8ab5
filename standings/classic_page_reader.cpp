#include "standings/classic_page_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "standings/locale_number.h"
#include "standings/member_fields.h"
#include "standings/page_scanner.h"

namespace updater {

namespace {

// The member link's page, looked for by its 'v' and 'b', which seldom stand
// seven bytes apart elsewhere, also not in links to other pages of the site
// ("viewitem.php"). The link begins with one of the two starts before it.
constexpr SearchText kMemberPage{"viewmember.php", 0, 7};
constexpr std::string_view kLinkStart = "href=\"";
constexpr std::string_view kDotSlashLinkStart = "href=\"./";

// The stop quotes no more than this of a points text.
constexpr std::size_t kQuotedPointsBytes = 40;

std::string QuotedPoints(std::string points) {
  if (points.size() <= kQuotedPointsBytes) return points;
  points.resize(kQuotedPointsBytes);
  return points + "...";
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

// `lineIndex`: the stop's line's index, counted from 0 as the page's lines are.
PageRead Stopped(PageRead result, ReadStop stop, std::size_t lineIndex, std::string detail = {}) {
  result.stop = stop;
  result.stopLine = lineIndex + 1;
  result.detail = std::move(detail);
  return result;
}

// Whether `start` stands right before `at`.
bool StandsBefore(std::string_view page, std::size_t at, std::string_view start) {
  return at >= start.size() &&
         std::memcmp(page.data() + at - start.size(), start.data(), start.size()) == 0;
}

enum class LinkForm {
  kNone,      // no member link: the page's name stands elsewhere
  kPlain,     // href="viewmember.php, with the name as the site stores it
  kDotSlash,  // href="./viewmember.php, with the name escaped and percent-encoded
};

// The form of the member link whose page's name starts at `at`. The starts
// hold no line break, so the one found lies in the line of `at`. (A plain
// enum rather than an optional NameForm: this runs for every member.)
LinkForm LinkAt(std::string_view page, std::size_t at) {
  if (StandsBefore(page, at, kLinkStart)) return LinkForm::kPlain;
  if (StandsBefore(page, at, kDotSlashLinkStart)) return LinkForm::kDotSlash;
  return LinkForm::kNone;
}

}  // namespace

PageRead ParseStandings(std::string_view page, char decimalSeparator, bool allowFloats) {
  PageScanner scanner(page);
  PageRead result;

  std::size_t searchFrom = 0;  // always the start of a line
  std::size_t findFrom = 0;    // on the line at `searchFrom`, past the last page name found
  std::size_t pagePos;
  while ((pagePos = scanner.Find<kMemberPage>(findFrom)) != PageScanner::kNotFound) {
    const LinkForm form = LinkAt(page, pagePos);
    if (form == LinkForm::kNone) {
      findFrom = pagePos + 1;
      continue;
    }
    const std::size_t lineStart = scanner.LineStart(searchFrom, pagePos);
    const std::optional<PageScanner::Lines> lines =
        scanner.LineAndLineBelow(pagePos + kMemberPage.text.size(), kPointsLineDistance);
    if (!lines) {
      return Stopped(std::move(result), ReadStop::kPointsLineMissing,
                     scanner.LineNumber(lineStart));
    }
    std::string name =
        ReadName(scanner.Slice(lineStart, lines->end),
                 form == LinkForm::kPlain ? NameForm::kAsStored : NameForm::kEncoded);
    const PointsField field = ReadPointsField(lines->below);
    if (!name.empty() && !field.points.empty() && field.hasClass) {
      std::optional<std::string> points =
          allowFloats ? std::nullopt : PlainWholeNumberText(field.points, decimalSeparator);
      if (!points) {
        points = NumberText(ReadablePoints(field.points, decimalSeparator), decimalSeparator,
                            allowFloats);
        if (!points) {
          // The stop names the points line, where the text that is no number stands.
          return Stopped(std::move(result), ReadStop::kPointsNotANumber,
                         scanner.LineNumber(lineStart) + kPointsLineDistance,
                         QuotedPoints(WithDecimalSeparator(field.points, decimalSeparator)));
        }
      }
      MakeRoomForRow(result.rows, pagePos + 1, page.size());
      MemberRow& row = result.rows.emplace_back();
      row.name = std::move(name);
      row.points = std::move(*points);
    }

    searchFrom = lines->nextStart;
    findFrom = searchFrom;
  }
  return result;
}

}  // namespace updater
