/*
 * Runs ParseStandings over pages built in memory and checks the rows it returns, why it stopped,
 * at which line and with which text. The builders nest, from marker and points lines to whole
 * eight-line members, so a case changes one detail of a page that otherwise reads well. Page cases
 * and the sample 1.4 page run on the scan paths that BuiltScanPaths lists and also go through
 * ExpectSameAsBefore. The points cases and the single tests vary the separator and the float
 * switch instead. Rows are compared as whole lists, so an extra, lost or reordered member fails.
 */
#include "standings/classic_page_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "testdata/classic_14_page.h"
#include "tests/standings/reference_agreement.h"
#include "tests/standings/scan_paths.h"
#include "tests/support/case_name.h"

namespace updater {
namespace {

// Holds neither a member link nor a class. A reader that took one of these lines for the points
// line would lose the member without a stop, and the expected row would be missing.
const std::string kFiller = "<td>filler</td>";

// The name goes in as given, so a caller can pass entities, raw bytes or percent signs. It stands
// in the link and again as the link's text; the name expected back is the link's.
std::string MarkerLine(const std::string& name) {
  return "<td><a href=\"viewmember.php?name=" + name + "\">" + name + "</a></td>";
}

// The member link as a 1.4 site writes it, with "./" before the page's name.
std::string DotSlashMarkerLine(const std::string& name) {
  // The text is a plain x, so the expected name can come only from the link, where its key follows
  // another parameter. In this form percent and plus are decoded: Zo%EB+Two is read as Zoë Two,
  // while the plain link keeps it as it stands.
  return "<td><a href=\"./viewmember.php?s=&amp;name=" + name + "\">x</a></td>";
}

// The quoted, non-empty class makes this a points line; without one the member is passed over,
// with no row and no stop. The tag must end right after the closing quote: with a blank between
// them the tag end becomes part of the points text, which is then no number.
std::string PointsLine(const std::string& points) {
  return "<td class=\"positive\">" + points + "</td>";
}

// The last line gets a break too, and that break starts no further line. To end a page with an
// empty line that counts, pass "" as the last item: a marker and six fillers are seven lines and
// lack a points line, with "" added they are eight.
std::string JoinLines(const std::vector<std::string>& lines, const std::string& brk = "\n") {
  std::string text;
  for (const std::string& line : lines) text += line + brk;
  return text;
}

// A marker line, the six lines in between and the points line, each ending in LF.
std::string Member(const std::string& markerLine, const std::string& pointsLine) {
  return JoinLines({markerLine, kFiller, kFiller, kFiller, kFiller, kFiller, kFiller, pointsLine});
}

// Both texts reach the page unescaped. Points that begin with a further tag therefore give an
// empty points text, since it ends at the next tag, and the member has no row.
std::string GoodMember(const std::string& name, const std::string& points) {
  return Member(MarkerLine(name), PointsLine(points));
}

// The defaults describe a page read to its end, so such a case gives only label, page and rows.
struct PageCase {
  std::string label;
  std::string page;
  // In page order, with a member listed twice kept twice. Where a stop is expected, these are the
  // rows read before it, which the reader must still hand back.
  std::vector<MemberRow> rows;
  ReadStop stop = ReadStop::kNone;
  // For a missing points line this is the marker's line, for points that are no number the points
  // line itself. After one good member, a marker without its points line gives 9, while a second
  // member with bad points gives 16.
  std::size_t stopLine = 0;  // counted from 1
  // The points text that was refused, empty for a missing points line. Up to 40 bytes are quoted
  // whole: 39 digits and an x come back as they are, 40 digits and an x as the 40 digits and three
  // dots.
  std::string detail = {};
};

// GoogleTest finds this overload through the argument's namespace and prints the label instead of
// the object's bytes. The page itself stays out of the output, as one case holds over ten
// megabytes.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.label; }

// The parameter pairs a page with a scan path, so the same expectations hold whichever path does
// the scanning. The test body reads only the page.
class ParseStandingsPageTest : public test::OnScanPath<std::tuple<PageCase, scan_kernels::Path>> {};

TEST_P(ParseStandingsPageTest, FindsTheMembersOfThePage) {
  const PageCase& c = std::get<0>(GetParam());
  // Floats are allowed under a point, so the expected rows show the fraction with its trailing
  // zeros gone: 152.50 becomes 152.5.
  const PageRead result = ParseStandings(c.page, '.', true);
  EXPECT_EQ(result.rows, c.rows);
  EXPECT_EQ(result.stop, c.stop);
  // Line and detail have a meaning only with a stop; for a page read to its end they are not
  // compared.
  if (c.stop != ReadStop::kNone) {
    EXPECT_EQ(result.stopLine, c.stopLine);
    EXPECT_EQ(result.detail, c.detail);
  }
  // The expectations above do not end the test when they fail, so this comparison runs for those
  // pages too.
  ExpectSameAsBefore(c.page);
}

// Aldric stands only as the link's text, which must not serve as the name. The line still counts
// as a marker: its points line has to exist, or the read stops there, although no row would come
// of it.
const std::string kNoNameMarker = "<td><a href=\"viewmember.php?id=4\">Aldric</a></td>";

INSTANTIATE_TEST_SUITE_P(
    Pages, ParseStandingsPageTest,
    ::testing::Combine(
        ::testing::Values(
            PageCase{"EmptyPage", "", {}},
            PageCase{"PageWithoutMarker", "<html>\n<h1>404 Not Found</h1>\n</html>\n", {}},
            PageCase{"MarkerWithoutName", Member(kNoNameMarker, PointsLine("10")), {}},
            PageCase{"MarkerWithoutNameStillNeedsItsPointsLine",
                     kNoNameMarker + "\n" + kFiller + "\n",
                     {},
                     ReadStop::kPointsLineMissing,
                     1},
            PageCase{"EmptyName", GoodMember("", "10"), {}},
            PageCase{"LinkParametersBecomePartOfTheName",
                     GoodMember("Aldric&amp;x=%41", "10"),
                     {{"Aldric&x=%41", "10"}}},
            PageCase{
                "FirstNameKeyInAnotherAttribute",
                Member("<a title=\"name=\" href=\"viewmember.php?name=Aldric\">", PointsLine("10")),
                {}},
            PageCase{"NameKeyAtTheStartOfALaterLine",
                     "<tr>\n" + Member("name=\"\" <a href=\"viewmember.php?name=Aldric\">",
                                       PointsLine("10")),
                     {}},
            PageCase{"NameRunsToTheLineEnd",
                     Member("<a href=\"viewmember.php?name=Aldric", PointsLine("10")),
                     {{"Aldric", "10"}}},
            PageCase{"PointsLineWithoutClass", Member(MarkerLine("Aldric"), "<td>10</td>"), {}},
            PageCase{"EmptyClass", Member(MarkerLine("Aldric"), "<td class=\"\">10</td>"), {}},
            PageCase{
                "UnquotedClass", Member(MarkerLine("Aldric"), "<td class=positive>10</td>"), {}},
            PageCase{
                "ClassRunsToTheLineEnd", Member(MarkerLine("Aldric"), "<td class=\"positive"), {}},
            PageCase{"BlankBeforeTheTagEnd",
                     GoodMember("Bea", "7") +
                         Member(MarkerLine("Aldric"), "<td class=\"positive\" >152.50</td>"),
                     {{"Bea", "7"}},
                     ReadStop::kPointsNotANumber,
                     16,
                     ">152.50"},
            PageCase{"PointsInAFurtherTag", GoodMember("Aldric", "<b>152.50</b>"), {}},
            PageCase{"PointsRunToTheLineEnd",
                     Member(MarkerLine("Aldric"), "<td class=\"positive\">12.25"),
                     {{"Aldric", "12.25"}}},
            PageCase{"BlanksBeforeTheClosingTag",
                     GoodMember("Aldric", "  152.50  "),
                     {{"Aldric", "152.5"}}},
            PageCase{"MemberListedTwice",
                     GoodMember("Aldric", "1") + GoodMember("Aldric", "2"),
                     {{"Aldric", "1"}, {"Aldric", "2"}}},
            PageCase{"TwoMarkersInOneLineAreOneMember",
                     Member(MarkerLine("Aldric") + MarkerLine("Bea"), PointsLine("3")),
                     {{"Aldric", "3"}}},
            PageCase{"MarkerLinesBetweenMarkerAndPointsLine",
                     JoinLines({MarkerLine("Aldric"), MarkerLine("Bea"), kFiller, kFiller, kFiller,
                                kFiller, kFiller, PointsLine("1"), PointsLine("2")}),
                     {{"Aldric", "1"}, {"Bea", "2"}}},
            PageCase{"MarkerAmongTheLastSevenLines",
                     GoodMember("Aldric", "1") + JoinLines({MarkerLine("Bea"), kFiller, kFiller}),
                     {{"Aldric", "1"}},
                     ReadStop::kPointsLineMissing,
                     9},
            PageCase{"BreakAtTheEndAddsNoLine",
                     JoinLines({MarkerLine("Aldric"), kFiller, kFiller, kFiller, kFiller, kFiller,
                                kFiller}),
                     {},
                     ReadStop::kPointsLineMissing,
                     1},
            PageCase{"EmptyLineBeforeTheEndCounts",
                     JoinLines({MarkerLine("Aldric"), kFiller, kFiller, kFiller, kFiller, kFiller,
                                kFiller, ""}),
                     {}},
            PageCase{"LfCrIsTwoBreaks",
                     MarkerLine("Aldric") + "\n\r" +
                         JoinLines({kFiller, kFiller, kFiller, kFiller, kFiller}) + PointsLine("5"),
                     {{"Aldric", "5"}}},
            PageCase{"CrLfIsOneBreak",
                     MarkerLine("Aldric") + "\r\n" +
                         JoinLines({kFiller, kFiller, kFiller, kFiller, kFiller}) + PointsLine("5"),
                     {},
                     ReadStop::kPointsLineMissing,
                     1},
            PageCase{"CrLfPage",
                     JoinLines({"<html>", MarkerLine("Aldric"), kFiller, kFiller, kFiller, kFiller,
                                kFiller, kFiller, PointsLine("5"), MarkerLine("Bea")},
                               "\r\n"),
                     {{"Aldric", "5"}},
                     ReadStop::kPointsLineMissing,
                     10},
            PageCase{"LoneCrPage",
                     JoinLines({"<html>", MarkerLine("Aldric"), kFiller, kFiller, kFiller, kFiller,
                                kFiller, kFiller, PointsLine("5"), MarkerLine("Bea")},
                               "\r"),
                     {{"Aldric", "5"}},
                     ReadStop::kPointsLineMissing,
                     10},
            PageCase{"MarkerInCapitals", "<a HREF=\"viewmember.php?name=Aldric\">\n", {}},
            PageCase{"MarkerWithSingleQuote", "<a href='viewmember.php?name=Aldric'>\n", {}},
            PageCase{"TextEndsAtZeroByte",
                     GoodMember("Aldric", "1") + std::string(1, '\0') + GoodMember("Bea", "2"),
                     {{"Aldric", "1"}}},
            PageCase{"ZeroByteCutsOffThePointsLine",
                     MarkerLine("Aldric") + "\n" + std::string(1, '\0') + GoodMember("Bea", "2"),
                     {},
                     ReadStop::kPointsLineMissing,
                     1},
            PageCase{"ZeroByteInThePointsLine",
                     Member(MarkerLine("Aldric"),
                            "<td class=\"positive\">15" + std::string(1, '\0') + "2.50</td>"),
                     {{"Aldric", "15"}}},
            PageCase{"StopKeepsTheRowsBeforeIt",
                     GoodMember("Aldric", "3") + GoodMember("Bea", "2") +
                         GoodMember("Cyr", "12,34.50") + GoodMember("Dana", "1"),
                     {{"Aldric", "3"}, {"Bea", "2"}},
                     ReadStop::kPointsNotANumber,
                     24,
                     "12,34.50"},
            PageCase{"DotSlashLinkIsAMemberLink",
                     Member(DotSlashMarkerLine("Zo%EB+Two"), PointsLine("3")),
                     {{"Zo\xC3\xAB Two", "3"}}},
            PageCase{"PercentAndPlusStayInAPlainLink",
                     GoodMember("Zo%EB+Two", "3"),
                     {{"Zo%EB+Two", "3"}}},
            PageCase{"BothFormsOnOnePage",
                     GoodMember("A+B", "1") + Member(DotSlashMarkerLine("A+B"), PointsLine("2")),
                     {{"A+B", "1"}, {"A B", "2"}}},
            PageCase{"TheFirstLinkOfALineDecidesTheForm",
                     Member(DotSlashMarkerLine("A+B") + MarkerLine("C+D"), PointsLine("1")) +
                         Member(MarkerLine("A+B") + DotSlashMarkerLine("C+D"), PointsLine("2")),
                     {{"A B", "1"}, {"A+B", "2"}}},
            PageCase{"PageNameWithoutALinkBeforeItIsNoMember",
                     Member("<a href=\"../viewmember.php?name=A\"> href=\"/viewmember.php?name=B",
                            PointsLine("1")) +
                         "viewmember.php" + GoodMember("Cyr", "2"),
                     {{"Cyr", "2"}}},
            PageCase{"DotSlashLinkAmongTheLastSevenLines",
                     JoinLines({kFiller, DotSlashMarkerLine("Bea"), kFiller}),
                     {},
                     ReadStop::kPointsLineMissing,
                     2},
            PageCase{"DotSlashLinkAtThePageStart",
                     Member("href=\"./viewmember.php?name=Bea\"", PointsLine("1,000")),
                     {{"Bea", "1000"}}},
            PageCase{"GroupedPoints",
                     GoodMember("Aldric", "1,010.50") + GoodMember("Bea", "-1,200") +
                         GoodMember("Cyr", "12,345,678.25"),
                     {{"Aldric", "1010.5"}, {"Bea", "-1200"}, {"Cyr", "12345678.25"}}},
            PageCase{"MisgroupedPointsStopAsBefore",
                     GoodMember("Aldric", "1,010.50") + GoodMember("Bea", "1,0100.50"),
                     {{"Aldric", "1010.5"}},
                     ReadStop::kPointsNotANumber,
                     16,
                     "1,0100.50"},
            PageCase{"GroupedPointsWithTextAfterThemAreQuotedWithTheirCommas",
                     GoodMember("Aldric", "1,010.50x"),
                     {},
                     ReadStop::kPointsNotANumber,
                     8,
                     "1,010.50x"},
            PageCase{"PointsTextOf40BytesIsQuotedWhole",
                     GoodMember("Aldric", std::string(39, '1') + "x"),
                     {},
                     ReadStop::kPointsNotANumber,
                     8,
                     std::string(39, '1') + "x"},
            PageCase{"LongerPointsTextIsQuotedBy40BytesAndDots",
                     GoodMember("Aldric", std::string(40, '1') + "x"),
                     {},
                     ReadStop::kPointsNotANumber,
                     8,
                     std::string(40, '1') + "..."},
            PageCase{
                "TenMegabytePointsTextIsQuotedBy40Bytes",
                GoodMember("Bea", "7") + GoodMember("Aldric", "1 " + std::string(10 << 20, '2')),
                {{"Bea", "7"}},
                ReadStop::kPointsNotANumber,
                16,
                "1 " + std::string(38, '2') + "..."}),
        ::testing::ValuesIn(test::BuiltScanPaths())),
    test::ScanPathName());

struct PointsCase {
  const char* label;
  std::string points;
  // The decimal separator of the points written out. The page's own numbers use a point whatever
  // is given here.
  char separator;
  // When false, the fraction is cut off, not rounded, and the separator no longer shows in the
  // result.
  bool allowFloats;
  std::string expected;
};

// A failing case is shown by its input and switches, since the label does not give the exact text
// read.
void PrintTo(const PointsCase& c, std::ostream* os) {
  *os << c.points << " with separator '" << c.separator << "'"
      << (c.allowFloats ? " as float" : "");
}

class PointsTextTest : public ::testing::TestWithParam<PointsCase> {};

TEST_P(PointsTextTest, WritesThePointsAsTheSwitchSays) {
  const PointsCase& c = GetParam();
  const PageRead result =
      ParseStandings(GoodMember("Aldric", c.points), c.separator, c.allowFloats);
  // A stop ends the test here and shows the refused text; the row comparison below would only
  // report a missing member.
  ASSERT_EQ(result.stop, ReadStop::kNone) << result.detail;
  EXPECT_EQ(result.rows, (std::vector<MemberRow>{{"Aldric", c.expected}}));
}

// The negative case tells cutting from rounding down: -3.7 must give -3, not -4. The exponent case
// shows that the number is converted rather than copied: 1.5e3 comes out as 1500, with no
// separator left to replace.
INSTANTIATE_TEST_SUITE_P(
    Points, PointsTextTest,
    ::testing::Values(PointsCase{"FloatUnderPoint", "152.50", '.', true, "152.5"},
                      PointsCase{"WholeUnderPoint", "152.50", '.', false, "152"},
                      PointsCase{"FloatUnderComma", "152.50", ',', true, "152,5"},
                      PointsCase{"WholeUnderComma", "152.50", ',', false, "152"},
                      PointsCase{"NegativeCutTowardZero", "-3.7", '.', false, "-3"},
                      PointsCase{"ZeroAsFloat", "0.0", '.', true, "0"},
                      PointsCase{"ZeroAsWhole", "0.0", ',', false, "0"},
                      PointsCase{"ExponentUnderComma", "1.5e3", ',', true, "1500"}),
    test::CaseLabel());

TEST(ParseStandings, ReadsTheWorkedExample) {
  const std::string page =
      JoinLines({"<table>", "<td><a href=\"viewmember.php?name=Aldric\">Aldric</a></td>",
                 "<td>Warrior</td>", "", "anything", "<tr>", "</tr>", "<td>60</td>",
                 "<td class=\"positive\">152.50</td>", "</table>"});
  EXPECT_EQ(ParseStandings(page, '.', true).rows, (std::vector<MemberRow>{{"Aldric", "152.5"}}));
  EXPECT_EQ(ParseStandings(page, ',', true).rows, (std::vector<MemberRow>{{"Aldric", "152,5"}}));
  EXPECT_EQ(ParseStandings(page, '.', false).rows, (std::vector<MemberRow>{{"Aldric", "152"}}));
}

// A group of two digits makes 12,34.50 no number. The quoted text already has its point replaced
// by the separator, hence 12,34,50; under a point the same input is quoted unchanged.
TEST(ParseStandings, ReportsThePointsTextWithTheSeparatorInPlace) {
  const PageRead result = ParseStandings(GoodMember("Aldric", "12,34.50"), ',', true);
  EXPECT_EQ(result.stop, ReadStop::kPointsNotANumber);
  EXPECT_EQ(result.detail, "12,34,50");
}

// The three names share one page, so the encoding is settled for each name and not once for the
// page. Bytes that are not valid UTF-8 are taken as ISO 8859-1: EB becomes C3 AB and C5 becomes C3
// 85. Valid UTF-8 stays as it is, and decimal references become UTF-8: 1051 is D0 9B.
TEST(ParseStandings, ReadsNamesByTheNameRule) {
  const std::string latin1 = "\x5A\x6F\xEB\xC5";          // Zoë and Å in ISO 8859-1
  const std::string utf8 = "Zo\xC3\xAB\xC3\xA5\xC3\x80";  // Zoëå and À already in UTF-8
  const PageRead result = ParseStandings(
      GoodMember(latin1, "1") + GoodMember(utf8, "2") + GoodMember("&#1051;&#1077;&#1074;", "3"),
      '.', false);
  EXPECT_EQ(result.rows, (std::vector<MemberRow>{{"\x5A\x6F\xC3\xAB\xC3\x85", "1"},
                                                 {utf8, "2"},
                                                 {"\xD0\x9B\xD0\xB5\xD0\xB2", "3"}}));
}

// A comma in the page marks thousands even when the comma is also the separator written out.
// 1,010.50 therefore gives 1010,5 and not a number near one, and -1,200 gives -1200 under either
// separator.
TEST(ParseStandings, GroupedPointsReadTheSameUnderEveryLocaleAndMode) {
  const std::string page = GoodMember("Aldric", "1,010.50") + GoodMember("Bea", "-1,200");
  EXPECT_EQ(ParseStandings(page, '.', true).rows,
            (std::vector<MemberRow>{{"Aldric", "1010.5"}, {"Bea", "-1200"}}));
  EXPECT_EQ(ParseStandings(page, ',', true).rows,
            (std::vector<MemberRow>{{"Aldric", "1010,5"}, {"Bea", "-1200"}}));
  // Whole points hold no separator, so both give the same rows.
  for (const char separator : {'.', ','}) {
    EXPECT_EQ(ParseStandings(page, separator, false).rows,
              (std::vector<MemberRow>{{"Aldric", "1010"}, {"Bea", "-1200"}}));
  }
}

// Takes the scan path alone as its parameter, since the page is always the same sample.
class Classic14PageTest : public test::OnScanPath<> {};

INSTANTIATE_TEST_SUITE_P(Paths, Classic14PageTest, ::testing::ValuesIn(test::BuiltScanPaths()),
                         test::ScanPathName());

TEST_P(Classic14PageTest, ReadsEveryMemberByTheSitesEncoding) {
  // Both lists are filled from one table in its order, so they name the same members and differ
  // only in how the points are written.
  std::vector<MemberRow> floats, whole;
  for (const testdata::SiteMember& member : testdata::Classic14Members()) {
    floats.push_back({member.name, member.floatPoints});
    whole.push_back({member.name, member.wholePoints});
  }
  const std::string page = testdata::Classic14Page();
  const PageRead read = ParseStandings(page, '.', true);
  EXPECT_EQ(read.stop, ReadStop::kNone) << read.detail;
  EXPECT_EQ(read.rows, floats);
  // The second read changes separator and switch together; the names must come out the same, and
  // the points without a fraction.
  EXPECT_EQ(ParseStandings(page, ',', false).rows, whole);
  ExpectSameAsBefore(page);
}

}  // namespace
}  // namespace updater
