// What an export says it changed against the file it replaces: the new, gone
// and changed members, in their orders, the summary after "Exported N
// members to PATH" and the verbose lines.

#include "export/member_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/lua_export.h"

namespace updater {
namespace {

// Only fills the settings part of the old files; the comparisons look at members alone.
const BidSettings kBids{"0", "9999", "0", "0", "0", false, false, true};

// Writes the old rows as a real export and reads them back, so names pass through the escapes and
// Lua's reading before they are compared.
MemberFile OldFile(const std::vector<MemberRow>& rows) {
  return ReadMemberFile(BuildLuaExport(rows, kBids, '.'));
}

using Lines = std::vector<std::string>;

TEST(CompareMembers, AFirstExportSaysOnlyTheCount) {
  const std::vector<MemberRow> rows = {{"Aldric", "152"}};
  // The closing brace is missing, so Lua cannot load the text and the members stay unknown.
  const MemberFile cutShort = ReadMemberFile("QuorvaneUsers = {\r\n\t[\"Aldric\"] = 150,\r\n");
  ASSERT_FALSE(cutShort.Known());
  // An old file that is known but holds no members counts as a first export too. The summary is
  // then empty, which differs from ": no changes", the answer when there was something to compare.
  for (const MemberFile& old : {MemberFile{}, OldFile({}), cutShort}) {
    const MemberChanges changes = CompareMembers(old, rows, '.');
    EXPECT_FALSE(changes.compared);
    EXPECT_EQ(ChangeSummary(changes), "");
    EXPECT_EQ(ChangeLines(changes), Lines{});
  }
}

struct ChangeCase {
  const char* label;
  std::vector<MemberRow> old;
  std::vector<MemberRow> rows;
  // Begins with a colon because it follows straight on the "Exported N members" text.
  std::string summary;
  Lines lines;
};

// New and changed members follow the order of the new rows, gone members the byte order of their
// names: Zero, Two, Back in the old file are listed as Back, Two, Zero. The lines come as new,
// gone, changed, each word padded to eight characters. In the case of repeated names, Bob's old
// points end at 10 and Aldric's new ones at 152, so neither changed, and Zed is new with 2.
TEST(CompareMembers, NewGoneAndChangedInTheirOrders) {
  const std::vector<MemberRow> guild = {{"Aldric", "152"}, {"Bob", "10"}, {"Cara", "5"}};
  const std::vector<ChangeCase> cases = {
      {"the same members and points", guild, guild, ": no changes", {}},
      {"one new",
       guild,
       {{"Aldric", "152"}, {"Bob", "10"}, {"Dana", "0"}, {"Cara", "5"}},
       ": 1 new",
       {"new     Dana 0"}},
      {"everyone gone",
       guild,
       {},
       ": 3 gone",
       {"gone    Aldric 152", "gone    Bob 10", "gone    Cara 5"}},
      {"all three kinds, each list in its own order",
       guild,
       {{"Eve", "1"}, {"Cara", "7"}, {"Aldric", "150"}, {"Dana", "2"}},
       ": 2 new, 1 gone, 2 changed",
       {"new     Eve 1", "new     Dana 2", "gone    Bob 10", "changed Cara 5 -> 7",
        "changed Aldric 152 -> 150"}},
      {"a new order alone changes nothing",
       guild,
       {{"Cara", "5"}, {"Aldric", "152"}, {"Bob", "10"}},
       ": no changes",
       {}},
      {"a name twice counts once, where it first stands, with its last points",
       {{"Bob", "1"}, {"Aldric", "152"}, {"Bob", "10"}},
       {{"Zed", "1"}, {"Bob", "10"}, {"Zed", "2"}, {"Aldric", "9"}, {"Aldric", "152"}},
       ": 1 new",
       {"new     Zed 2"}},
      {"a name that would break the line is written with escapes",
       {{std::string("Zero\0Byte", 9), "1"}, {"Two\nLines", "2"}, {"Back\\slash", "3"}},
       {{"Car\rReturn", "4"}},
       ": 1 new, 3 gone",
       {"new     Car\\rReturn 4", "gone    Back\\\\slash 3", "gone    Two\\nLines 2",
        "gone    Zero\\0Byte 1"}},
      {"names are compared byte for byte",
       {{"\xC3\x89lo\xC3\xAFse", "1"}, {"Vex\\mar", "2"}},
       {{"\xC3\x89lo\xC3\xAFse", "1"}, {"Vex\\mar", "2"}, {"Elo\xC3\xAFse", "3"}},
       ": 1 new",
       {"new     Elo\xC3\xAFse 3"}},
  };
  for (const ChangeCase& c : cases) {
    const MemberChanges changes = CompareMembers(OldFile(c.old), c.rows, '.');
    EXPECT_TRUE(changes.compared) << c.label;
    EXPECT_EQ(ChangeSummary(changes), c.summary) << c.label;
    EXPECT_EQ(ChangeLines(changes), c.lines) << c.label;
  }
}

// The new points are compared as the file writes them (the locale's
// separator as '.', no plus sign, no blanks around them) and as Lua compares
// the two values: 5.0, 0x10 and 1e1 are numbers equal to 5, 16 and 10, and a
// string is never equal to a number.
TEST(CompareMembers, PointsAreComparedAsLuaComparesTheValues) {
  struct PointsCase {
    // Pasted into the table as Lua source, so it may be any expression, such as 2^53 or {}, and
    // not just a numeral.
    const char* oldText;  // in the old file
    std::string points;   // of the new row
    char separator;
    bool changed;
  };
  // Lua's 2^53 is the float 9007199254740992, equal to the integer with those digits but not to
  // the one ending in 3. "-,5" under a comma is written as -.5 and equals - 0.5. A leading zero
  // does not mean octal, so 05 is 5.
  const PointsCase cases[] = {
      {"75.5", "75,5", ',', false},
      {"75.5", "75.5", '.', false},
      {"5", "+5", '.', false},
      {"5", " 5 ", '.', false},
      {"-3", "-3", '.', false},
      {"75.5", "75,6", ',', true},
      {"120.0", "120", '.', false},
      {"0x78", "120", '.', false},
      {"5.0", "5", '.', false},
      {"0x10", "16", '.', false},
      {"05", "5", '.', false},
      {"1e1", "10", '.', false},
      {"1e1", "1E1", '.', false},
      {"- 0.5", "-,5", ',', false},
      {"9007199254740993", "9007199254740992", '.', true},
      {"2^53", "9007199254740992", '.', false},
      {"2^53", "9007199254740993", '.', true},
      {"\"5\"", "5", '.', true},
      {"true", "1", '.', true},
      {"{}", "0", '.', true},
  };
  for (const PointsCase& c : cases) {
    const MemberFile old =
        ReadMemberFile("QuorvaneUsers = {[\"Aldric\"] = " + std::string(c.oldText) + "}");
    const MemberChanges changes = CompareMembers(old, {{"Aldric", c.points}}, c.separator);
    ASSERT_TRUE(changes.compared) << c.oldText;
    // There is one member on each side, so the list holds one entry or none.
    EXPECT_EQ(changes.changed.size(), c.changed ? 1u : 0u) << c.oldText << " / " << c.points;
    if (c.changed) {
      // The change reports the text as the file writes it, so a typed "75,6" shows up as 75.6.
      EXPECT_EQ(changes.changed[0].newPoints, WrittenPoints(c.points, c.separator)) << c.oldText;
    }
  }
}

TEST(CompareMembers, AnEditedOldFileIsReadAsLuaReadsIt) {
  // Matching the lines of an export would not read this: it has a byte-order mark, a comment, a
  // bare key, a key in long brackets, and Cara is set by a second statement after the table.
  const MemberFile old = ReadMemberFile(
      "\xEF\xBB\xBF-- edited by hand\nQuorvaneUsers =\n{ Aldric = - 5; [ [[Bob]] ] = \"ten\" }\n"
      "QuorvaneUsers.Cara = 0x1F\n");
  const MemberChanges changes =
      CompareMembers(old, {{"Aldric", "-5"}, {"Bob", "10"}, {"Cara", "30"}}, '.');
  EXPECT_EQ(ChangeSummary(changes), ": 2 changed");
  // Aldric is left out because - 5 evaluates to -5. Old values appear as Lua holds them: 0x1F as
  // 31, and the string in quotes, which tells it apart from a number.
  EXPECT_EQ(ChangeLines(changes), (Lines{"changed Bob \"ten\" -> 10", "changed Cara 31 -> 30"}));
}

}  // namespace
}  // namespace updater
