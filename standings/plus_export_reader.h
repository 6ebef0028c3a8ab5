#pragma once
// Reads the points export of an EQdkp Plus site (api.php?function=points&format=xml):
// one row per listed player, the name as UTF-8 and the current points of one pool.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "standings/page_read.h"

namespace updater {

// Many references to one entity grow the text, so an export is read only up
// to its first reference beyond this count.
inline constexpr std::size_t kMaxEntityReferences = 4096;
// The real export is six elements deep; a deeper document is read no further.
inline constexpr int kMaxExportDepth = 256;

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
// It stops where the site refused (kSiteAnswer), the pool asked for is
// missing (kNoPool, with the pools listed), points are no number
// (kPointsNotANumber, their whole text) or the document is faulty
// (kDocumentFault, with what was wrong and, where the XML reader said it, its
// own words).
PageRead ReadPointsExport(std::string_view body, const std::optional<PoolRequest>& pool,
                          char decimalSeparator, bool allowFloats);

}  // namespace updater
