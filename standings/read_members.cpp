/*
 * Chooses one of two readers by the last reply's body.
 */
#include "standings/read_members.h"

#include "standings/classic_page_reader.h"

namespace updater {

PageRead ReadMembers(std::string_view page, std::string_view lastBody,
                     const std::optional<PoolRequest>& pool, char separator, bool allowFloats) {
  // Earlier replies in `page` would stand before the root element and fail this test.
  if (IsPointsExport(lastBody)) return ReadPointsExport(lastBody, pool, separator, allowFloats);
  // A requested pool is ignored here.
  return ParseStandings(page, separator, allowFloats);
}

}  // namespace updater
