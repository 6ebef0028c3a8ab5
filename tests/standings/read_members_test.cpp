/*
 * Checks how a received page is handed to one of two readers, the one for classic HTML standings
 * or the one for XML exports. The choice depends on the last body alone, since a relocation's body
 * may stand in front of the real answer. A classic page is then read from the whole of what was
 * received, an export from its last body only, and the stop lines follow the same split.
 */
#include "standings/read_members.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace updater {
namespace {

// A member of a classic page: the link, six lines, then the points line.
std::string ClassicMember(const std::string& name, const std::string& points) {
  return "<td><a href=\"viewmember.php?s=&amp;name=" + name + "\">" + name +
         "</a></td>\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n<td class=\"positive\">" + points +
         "</td>\r\n";
}

std::string Export(const std::string& points) {
  return "<?xml version=\"1.0\"?>\n<response><players>\n<player><name>Aldric</name><points>"
         "<multidkp_points><multidkp_id>1</multidkp_id><points_current>" +
         points +
         "</points_current></multidkp_points></points></player>\n</players><multidkp_pools>"
         "<multidkp_pool><id>1</id><name>Default</name></multidkp_pool></multidkp_pools>"
         "</response>\n";
}

const std::string kRelocationBody =
    "<html>\r\n<body>\r\n<h1>302 Found</h1>\r\n</body>\r\n</html>\r\n";

struct Case {
  const char* what;
  std::string page;
  std::size_t lastBodyStart;  // where the last body begins
  std::string fragment;
  std::vector<MemberRow> rows;
  PageKind kind;
  ReadStop stop = ReadStop::kNone;
  std::size_t stopLine = 0;
};

const std::vector<Case> kCases = {
    {"a classic page",
     ClassicMember("Aldric", "15"),
     0,
     "",
     {{"Aldric", "15"}},
     PageKind::kStandings},
    {"a classic page reads every body received",
     ClassicMember("Aldric", "15") + ClassicMember("Cyra", "7"),
     ClassicMember("Aldric", "15").size(),
     "",
     {{"Aldric", "15"}, {"Cyra", "7"}},
     PageKind::kStandings},
    {"a classic stop names its line counted from 1",
     "<table>\r\n" + ClassicMember("Aldric", "1,5"),
     0,
     "",
     {},
     PageKind::kStandings,
     ReadStop::kPointsNotANumber,
     9},
    {"a member link among the last lines",
     "<table>\r\n<a href=\"viewmember.php?name=Bea\">\r\n",
     0,
     "",
     {},
     PageKind::kStandings,
     ReadStop::kPointsLineMissing,
     2},
    {"an export", Export("15"), 0, "", {{"Aldric", "15"}}, PageKind::kPointsExport},
    {"an export behind a relocation's body",
     kRelocationBody + Export("15"),
     kRelocationBody.size(),
     "",
     {{"Aldric", "15"}},
     PageKind::kPointsExport},
    {"... whose stop is counted in the last body",
     kRelocationBody + Export("x"),
     kRelocationBody.size(),
     "",
     {},
     PageKind::kPointsExport,
     ReadStop::kPointsNotANumber,
     3},
    {"the body in front alone does not make an export",
     kRelocationBody + Export("15"),
     0,
     "",
     {},
     PageKind::kStandings},
    {"the fragment names the pool",
     Export("15"),
     0,
     "pool=2",
     {},
     PageKind::kPointsExport,
     ReadStop::kNoPool},
    {"a fragment is nothing to a classic page",
     ClassicMember("Aldric", "15"),
     0,
     "pool=2",
     {{"Aldric", "15"}},
     PageKind::kStandings},
};

TEST(ReadMembers, ChoosesTheReaderAndTellsItsStop) {
  for (const Case& c : kCases) {
    // The second argument is a view of the tail of the first, so the two overlap; with
    // lastBodyStart 0 they are the same text.
    const MembersRead read = ReadMembers(c.page, std::string_view(c.page).substr(c.lastBodyStart),
                                         PoolFromFragment(c.fragment), '.', false);
    EXPECT_EQ(read.rows, c.rows) << c.what;
    EXPECT_EQ(read.kind, c.kind) << c.what;
    EXPECT_EQ(read.stop, c.stop) << c.what;
    EXPECT_EQ(read.stopLine, c.stopLine) << c.what;
  }
}

}  // namespace
}  // namespace updater
