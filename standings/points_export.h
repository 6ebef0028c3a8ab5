#pragma once
// Reads the points export of an EQdkp Plus site (api.php?function=points&format=xml):
// one row per listed player, the name as UTF-8 and the current points of one pool.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standings/standings_parser.h"

namespace updater {

struct PointsExportResult {
  enum class End {
    Complete,   // the whole document was read
    SiteError,  // the site answered with status 0; no rows
    Stopped,    // malformed XML or points that are no number; the rows before it stay
  };
  std::vector<MemberRow> rows;  // the players listed, in the reply's order
  End end = End::Complete;
  std::size_t stopLine = 0;  // line where the read stopped, counted from 1
  std::string message;       // the site's error text, or why the read stopped
};

// The pool id of an address's fragment "pool=<id>"; empty for any other fragment.
std::string PoolIdFromFragment(std::string_view fragment);

// Reads `page` as a points export when, after blanks and a UTF-8 byte-order
// mark, it is an XML document whose root element is `response`; gives nothing
// for any other page. The points are `points_current` of the player's first
// pool, or of the pool whose `multidkp_id` is `poolId` where that is not empty.
// `decimalSeparator` and `allowFloats` write them as the classic reader does.
std::optional<PointsExportResult> ReadPointsExport(std::string_view page, std::string_view poolId,
                                                   char decimalSeparator, bool allowFloats);

// The status text for a read that did not complete: "The site answered: <error>"
// or "Page read stopped at line N: <reason>". Empty for a complete read.
std::string DescribeEnd(const PointsExportResult& result);

}  // namespace updater
