#pragma once
// The one way into the readers: a downloaded page becomes member rows, read
// as a points export or as a classic standings page, whichever it is.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "standings/member_row.h"

namespace updater {

enum class PageKind { kStandings, kPointsExport };

struct MembersRead {
  std::vector<MemberRow> rows;  // in page order
  PageKind kind;
  // Empty when the page was read to its end; else the status text, e.g.
  // "Page read stopped at line 12: ..." or "No pool 3 in this export (...)".
  std::string stop;
};

// `page`: the whole download buffer; `lastBodyStart`: where in it the last
// reply's body begins; `fragment`: the address's fragment without '#', empty
// without one. The last body is read as a points export where it is one
// (a "pool=<id>" fragment picks the pool); otherwise the whole page is read
// as a standings page. `separator` and `allowFloats` write the points.
MembersRead ReadMembers(std::string_view page, std::size_t lastBodyStart, std::string_view fragment,
                        char separator, bool allowFloats);

}  // namespace updater
