#include "standings/read_members.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "testdata/points_export.h"
#include "testdata/standings_page.h"

namespace updater {
namespace {

// An export of one player, Aldric, with `points` in pool 1.
std::string Export(const std::string& points) {
  return testdata::PointsExport(testdata::ExportPlayer("Aldric", points));
}

const std::string kRelocationBody =
    "<html>\r\n<body>\r\n<h1>302 Found</h1>\r\n</body>\r\n</html>\r\n";

struct Case {
  const char* what;
  std::string page;
  std::size_t lastBodyStart;  // where the last body begins
  std::string fragment;
  std::vector<MemberRow> rows;
  ReadStop stop = ReadStop::kNone;
  std::size_t stopLine = 0;
};

const std::vector<Case> kCases = {
    {"a classic page", testdata::MemberLines("Aldric", "15"), 0, "", {{"Aldric", "15"}}},
    {"a classic page reads every body received",
     testdata::MemberLines("Aldric", "15") + testdata::MemberLines("Cyra", "7"),
     testdata::MemberLines("Aldric", "15").size(),
     "",
     {{"Aldric", "15"}, {"Cyra", "7"}}},
    {"a classic stop names its line counted from 1",
     "<table>\r\n" + testdata::MemberLines("Aldric", "1,5"),
     0,
     "",
     {},
     ReadStop::kPointsNotANumber,
     10},
    {"a member link among the last lines",
     "<table>\r\n<a href=\"viewmember.php?name=Bea\">\r\n",
     0,
     "",
     {},
     ReadStop::kPointsLineMissing,
     2},
    {"an export", Export("15"), 0, "", {{"Aldric", "15"}}},
    {"an export behind a relocation's body",
     kRelocationBody + Export("15"),
     kRelocationBody.size(),
     "",
     {{"Aldric", "15"}}},
    {"... whose stop is counted in the last body",
     kRelocationBody + Export("x"),
     kRelocationBody.size(),
     "",
     {},
     ReadStop::kPointsNotANumber,
     3},
    {"the body in front alone does not make an export", kRelocationBody + Export("15"), 0, "", {}},
    {"the fragment names the pool", Export("15"), 0, "pool=3", {}, ReadStop::kNoPool},
    {"a fragment is nothing to a classic page",
     testdata::MemberLines("Aldric", "15"),
     0,
     "pool=2",
     {{"Aldric", "15"}}},
};

TEST(ReadMembers, ChoosesTheReaderAndTellsItsStop) {
  for (const Case& c : kCases) {
    const PageRead read = ReadMembers(c.page, std::string_view(c.page).substr(c.lastBodyStart),
                                      PoolFromFragment(c.fragment), '.', false);
    EXPECT_EQ(read.rows, c.rows) << c.what;
    EXPECT_EQ(read.stop, c.stop) << c.what;
    EXPECT_EQ(read.stopLine, c.stopLine) << c.what;
  }
}

}  // namespace
}  // namespace updater
