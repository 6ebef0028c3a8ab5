#pragma once
// Member standings pages in the shape of the real table: a page head, eleven
// CR LF lines per member (the points seven lines below the member link), and
// a page foot. Some names carry ISO 8859-1 accented letters.

#include <string>
#include <string_view>

namespace updater::testdata {

// One member of a classic page, for a test to write a page of its own: the
// row's start, the member link on the line after it, six cells, the points
// line seven lines below the link, and the row's end; every line ends in CR LF.
std::string MemberLines(std::string_view nameBytes, std::string_view points);

// The same bytes for the same count on every call.
std::string StandingsPage(int members);

// A page of the same members on long lines full of links to other pages of
// the site (items, raids), which begin like member links: about 1,200 bytes
// per member.
std::string LongLineStandingsPage(int members);

// The smallest page in which every member counts: one line per member, with
// the member's link and the points of the member seven lines above. About 76
// bytes per member, so 3.5 million members nearly fill the download's 256 MiB cap.
std::string DenseStandingsPage(int members);

// The members of the dense page that nearly fills the download's 256 MiB cap.
constexpr int kMembersAtTheCap = 3'500'000;

enum class PageShape { kTable, kLongLines, kDense };

// The page of that shape: StandingsPage, LongLineStandingsPage or DenseStandingsPage.
std::string GeneratedPage(PageShape shape, int members);

// The page's file name as the benchmarks and the server use it:
// members-N.html, long-lines-N.html or dense-N.html.
std::string PageName(PageShape shape, int members);

}  // namespace updater::testdata
