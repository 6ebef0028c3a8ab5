#pragma once
// The one way into the readers: a downloaded page becomes member rows, read
// as a points export or as a classic standings page, whichever it is.

#include <optional>
#include <string_view>

#include "standings/page_read.h"
#include "standings/plus_export_reader.h"

namespace updater {

// `page`: the whole download buffer; `lastBody`: the last reply's body, the
// end of it. The last body is read as a points export where it is one, for
// the pool that `pool` asks for (the first without one); otherwise the whole
// page is read as a standings page. `separator` and `allowFloats` write the points.
PageRead ReadMembers(std::string_view page, std::string_view lastBody,
                     const std::optional<PoolRequest>& pool, char separator, bool allowFloats);

}  // namespace updater
