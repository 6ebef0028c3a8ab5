#pragma once
// Reads the member standings page: one row per member link (href="viewmember.php
// as classic 1.3 writes it, href="./viewmember.php as 1.4 does), its name from
// the link and its points from the line seven lines below.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "standings/member_row.h"

namespace updater {

struct StandingsResult {
  enum class End {
    Complete,           // every line was read
    MissingPointsLine,  // a member link among the last seven lines
    BadPoints,          // a points text that is not a number
  };
  std::vector<MemberRow> rows;  // the members found, in page order
  End end = End::Complete;
  std::size_t stopLine = 0;  // the member link line where the read stopped, counted from 1
  std::string error;         // the error's own message when the read stopped early; it
                             // quotes a points text by at most 40 bytes, then "..."
};

// Parses the page bytes (up to the first zero byte). A points text loses the
// ',' of a digit grouping ("1,010.50"); then `decimalSeparator` replaces its
// every '.'; `allowFloats` selects general-format number text over whole numbers.
StandingsResult ParseStandings(std::string_view page, char decimalSeparator, bool allowFloats);

// The status text for a read that stopped early, e.g.
// "Page read stopped at line 57: '1,234.50' is not a valid floating point value".
// Empty for a complete read.
std::string DescribeStop(const StandingsResult& result);

}  // namespace updater
