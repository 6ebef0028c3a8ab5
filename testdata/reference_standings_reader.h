#pragma once
// The standings reader as it was before the page was read by skipping: it
// finds every line break and tests every line. It is kept as the reference
// that the product's reader must agree with, row for row and in how it ends.

#include <string_view>

#include "standings/classic_page_reader.h"

namespace updater::reference {

PageRead ParseStandingsAsBefore(std::string_view page, char decimalSeparator, bool allowFloats);

}  // namespace updater::reference
