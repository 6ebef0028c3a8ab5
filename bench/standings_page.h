#pragma once
// Member standings pages in the shape of the real table: a page head, eleven
// CR LF lines per member (the points seven lines below the member link), and
// a page foot. Some names carry ISO 8859-1 accented letters.

#include <string>

namespace updater::bench {

// The same bytes for the same count on every call.
std::string StandingsPage(int members);

// The page's file name as the benchmarks and the server use it: members-N.html.
std::string StandingsPageName(int members);

}  // namespace updater::bench
