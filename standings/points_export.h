#pragma once
// Reads the points export of an EQdkp Plus site (api.php?function=points&format=xml):
// one row per listed player, the name as UTF-8 and the current points of one pool.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standings/member_row.h"

namespace updater {

struct PointsExportResult {
  enum class End {
    Complete,   // the whole document was read
    SiteError,  // the site answered with status 0; no rows
    NoPool,     // the export has no pool of the id asked for; no rows
    Stopped,    // a fault in the document or points that are no number; the rows before it stay
  };
  std::vector<MemberRow> rows;  // the players listed, in the reply's order
  End end = End::Complete;
  std::size_t stopLine = 0;  // line where the read stopped, counted from 1
  std::string message;       // the site's error text, the pools there are, or why the read stopped
};

// The pool that an address's fragment "pool=<id>" asks for.
struct PoolRequest {
  std::optional<std::uint64_t> id;  // nothing where the text after "pool=" is no decimal number
  std::string shown;                // the id as the status line names it
};

// The pool of a fragment "pool=<id>", the id a decimal number with blanks
// around it allowed; nothing for any other fragment, which leaves the first pool.
std::optional<PoolRequest> PoolFromFragment(std::string_view fragment);

// Whether `body` is a points export, told from its bytes: after blanks, a
// UTF-8 byte-order mark, the XML declaration, comments, processing
// instructions and a document type, its first element is `response`.
bool IsPointsExport(std::string_view body);

// Reads a body that IsPointsExport takes. The points are `points_current` of
// the player's first pool, or of the pool that `pool` names.
// `decimalSeparator` and `allowFloats` write them as the classic reader does.
PointsExportResult ReadPointsExport(std::string_view body, const std::optional<PoolRequest>& pool,
                                    char decimalSeparator, bool allowFloats);

// The status text for a read that did not complete: "The site answered: <error>",
// "No pool <id> in this export (pools: ...)" or "Page read stopped at line N:
// <reason>". Empty for a complete read.
std::string DescribeEnd(const PointsExportResult& result);

}  // namespace updater
