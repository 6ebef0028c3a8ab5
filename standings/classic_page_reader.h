#pragma once
// Reads the member standings page: one row per member link (href="viewmember.php
// as classic 1.3 writes it, href="./viewmember.php as 1.4 does), its name from
// the link and its points from the line seven lines below.

#include <cstddef>
#include <string_view>

#include "standings/page_read.h"

namespace updater {

// The points line lies this many lines below the member link line.
inline constexpr std::size_t kPointsLineDistance = 7;

// Parses the page bytes (up to the first zero byte). A points text loses the
// ',' of a digit grouping ("1,010.50"); then `decimalSeparator` replaces its
// every '.'; `allowFloats` selects general-format number text over whole numbers.
// It stops at a member link among the last seven lines (kPointsLineMissing)
// or at points that are no number (kPointsNotANumber, their text quoted by at
// most 40 bytes, then "..."); the stop line is the member link's for a missing
// points line, and the points line's for points that are no number.
PageRead ParseStandings(std::string_view page, char decimalSeparator, bool allowFloats);

}  // namespace updater
