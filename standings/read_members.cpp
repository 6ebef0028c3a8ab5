/*
 * Tests only the last reply's body for the export format; the classic parser gets the whole buffer
 * and ignores the fragment.
 */
#include "standings/read_members.h"

#include <algorithm>

#include "standings/points_export.h"
#include "standings/standings_parser.h"

namespace updater {

MembersRead ReadMembers(std::string_view page, std::size_t lastBodyStart, std::string_view fragment,
                        char separator, bool allowFloats) {
  // Clamped because substr throws past the end; an empty body then falls through to the classic
  // parser.
  const std::string_view lastBody = page.substr(std::min(lastBodyStart, page.size()));
  if (IsPointsExport(lastBody)) {
    PointsExportResult result =
        ReadPointsExport(lastBody, PoolFromFragment(fragment), separator, allowFloats);
    // DescribeEnd still works after the move, since it never reads the rows.
    return {std::move(result.rows), PageKind::kPointsExport, DescribeEnd(result)};
  }
  StandingsResult result = ParseStandings(page, separator, allowFloats);
  return {std::move(result.rows), PageKind::kStandings, DescribeStop(result)};
}

}  // namespace updater
