/*
 * Builds whole export files from member rows and settings and judges them by their bytes and by
 * what Lua makes of them: the text is compared or searched, and RunExportChunk runs it and hands
 * back the users and config tables. Values alone would miss a lost blank, and text alone would
 * miss a file that Lua reads differently. The separator passed along is the decimal sign of the
 * typed text, while the file is expected to hold a point. Settings texts that may be refused go
 * through FirstFieldNotANumber before an export is built from them.
 */
#include "export/lua_export.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/lua_chunk_reader.h"
#include "tests/support/worked_example.h"

namespace updater {
namespace {

using test::ExportedTables;
using test::LuaNumber;
using test::LuaNumberTable;
using test::RunExportChunk;

// Gives the five number fields one text, so a single case exercises them all. The three switches
// keep their defaults, which the expected tables count as 0.
BidSettings SettingsWithAllFields(const std::string& text) {
  BidSettings settings;
  settings.minBid = settings.maxBid = settings.take = settings.timer = settings.timerBid = text;
  return settings;
}

// The tab in front and the comma and line break behind belong to the searched text, so a search
// for the value 5 cannot match inside 15 or "5 ". The key goes in as it stands: a caller whose
// name needs escapes must pass the escaped form.
std::string EntryLine(const std::string& key, const std::string& value) {
  return "\t[\"" + key + "\"] = " + value + ",\r\n";
}

// Callers write LL for a Lua integer and a decimal point or exponent for a float. The switches are
// plain 0 or 1, since the file holds them as numbers and not as true or false.
LuaNumberTable ConfigTable(LuaNumber min, LuaNumber max, LuaNumber take, LuaNumber timer,
                           LuaNumber timerBid, long long useWebDkps, long long autoUpdateDkps,
                           long long secretBids) {
  return {{"quorvane_min_bid", min},
          {"quorvane_max_bid", max},
          {"takedkps", take},
          {"timer", timer},
          {"timerbid", timerBid},
          {"use_web_dkp", useWebDkps},
          {"autoupdate", autoUpdateDkps},
          {"secretbids", secretBids}};
}

// ---------------------------------------------------------------------------
// The whole file

TEST(LuaExportFile, WorkedExampleByteForByte) {
  const std::vector<MemberRow> rows = {{"Zorvak", "120"}, {"Vexmar", "75"}};
  BidSettings settings = SettingsWithAllFields("0");
  settings.maxBid = "9999";
  settings.secretBids = true;

  const std::string file = BuildLuaExport(rows, settings, '.');

  // Equality of the whole text also pins the order of rows and settings, the tabs and the line
  // ends.
  EXPECT_EQ(file, test::kWorkedExampleFile);
  const ExportedTables tables = RunExportChunk(file);
  EXPECT_EQ(tables.users, (LuaNumberTable{{"Zorvak", 120LL}, {"Vexmar", 75LL}}));
  EXPECT_EQ(tables.config, ConfigTable(0LL, 9999LL, 0LL, 0LL, 0LL, 0, 0, 1));
}

// With no members the users table is still written, its closing brace right under the opening
// line. The count is 2 lines for users, 1 blank, 1 opening line, 8 settings and 1 closing brace.
TEST(LuaExportFile, EmptyListGivesThirteenLines) {
  const std::string file = BuildLuaExport({}, SettingsWithAllFields("7"), '.');

  EXPECT_EQ(file,
            "QuorvaneUsers = {\r\n"
            "}\r\n"
            "\r\n"
            "QuorvaneConfig = {\r\n"
            "\t[\"quorvane_min_bid\"] = 7,\r\n"
            "\t[\"quorvane_max_bid\"] = 7,\r\n"
            "\t[\"takedkps\"] = 7,\r\n"
            "\t[\"timer\"] = 7,\r\n"
            "\t[\"timerbid\"] = 7,\r\n"
            "\t[\"use_web_dkp\"] = 0,\r\n"
            "\t[\"autoupdate\"] = 0,\r\n"
            "\t[\"secretbids\"] = 0,\r\n"
            "}\r\n");
  const ExportedTables tables = RunExportChunk(file);
  EXPECT_TRUE(tables.users.empty());
  EXPECT_EQ(tables.config, ConfigTable(7LL, 7LL, 7LL, 7LL, 7LL, 0, 0, 0));
}

// The worked example ticks one switch and repeats field values; distinct
// values show that no two settings trade places.
TEST(LuaExportFile, EachSettingLandsUnderItsOwnKey) {
  BidSettings settings;
  settings.minBid = "1";
  settings.maxBid = "2";
  settings.take = "3";
  settings.timer = "4";
  settings.timerBid = "5";

  struct SwitchCase {
    // A pointer to member, so that one loop can tick a different switch in each case.
    bool BidSettings::*tick;
    LuaNumberTable expected;
  };
  const std::array<SwitchCase, 3> cases = {{
      {&BidSettings::useWebDkps, ConfigTable(1LL, 2LL, 3LL, 4LL, 5LL, 1, 0, 0)},
      {&BidSettings::autoUpdateDkps, ConfigTable(1LL, 2LL, 3LL, 4LL, 5LL, 0, 1, 0)},
      {&BidSettings::secretBids, ConfigTable(1LL, 2LL, 3LL, 4LL, 5LL, 0, 0, 1)},
  }};
  for (const SwitchCase& c : cases) {
    // A fresh copy for each case keeps earlier ticks out: on a shared object the second case would
    // give 1, 1, 0 instead of 0, 1, 0.
    BidSettings ticked = settings;
    ticked.*c.tick = true;
    EXPECT_EQ(RunExportChunk(BuildLuaExport({}, ticked, '.')).config, c.expected);
  }
}

// ---------------------------------------------------------------------------
// Settings fields: the check and the bytes written

struct FieldCase {
  const char* label;
  std::string typed;
  char separator;
  std::optional<std::string> written;  // nothing: the check refuses the text
  // Not looked at when the text is refused; those cases carry 0LL as a filler.
  LuaNumber value;                     // what Lua reads from the written text
};

// GoogleTest finds this by the argument's namespace and prints the label in its messages instead
// of the raw bytes of the struct.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.label; }

class FieldText : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldText, CheckedAndWrittenAsLuaNumeral) {
  const FieldCase& c = GetParam();
  const BidSettings settings = SettingsWithAllFields(c.typed);

  // A null result means that no field was refused. The assertion ends the test on a mismatch, so
  // no export is built from a text that the check turned down against expectation.
  ASSERT_EQ(FirstFieldNotANumber(settings, c.separator) == nullptr, c.written.has_value());
  if (!c.written) {
    return;
  }
  const std::string file = BuildLuaExport({}, settings, c.separator);
  const LuaNumberTable config = RunExportChunk(file).config;
  for (const char* key :
       {"quorvane_min_bid", "quorvane_max_bid", "takedkps", "timer", "timerbid"}) {
    // Only the text shows that blanks survive: " 5" must stand as two blanks after the equals
    // sign, though Lua reads 5 with one blank or two.
    EXPECT_NE(file.find(EntryLine(key, *c.written)), std::string::npos) << key;
    EXPECT_EQ(config.at(key), c.value) << key;
  }
}

// Only the given separator counts as the decimal sign, so "2.5" under a comma is refused rather
// than reinterpreted. All the rewriting together: " +2,5e-1 " loses its plus sign, its comma
// becomes a point, both outer blanks stay, and Lua reads " 2.5e-1 " as 0.25.
INSTANTIATE_TEST_SUITE_P(
    LuaExport, FieldText,
    testing::Values(FieldCase{"LeadingBlankKept", " 5", '.', " 5", 5LL},
                    FieldCase{"TrailingBlankKept", "5 ", '.', "5 ", 5LL},
                    FieldCase{"ExponentAsTyped", "1e3", '.', "1e3", 1000.0},
                    FieldCase{"ExponentSignKept", "1E+3", '.', "1E+3", 1000.0},
                    FieldCase{"Negative", "-5", '.', "-5", -5LL},
                    FieldCase{"PlusSignLeftOut", "+5", '.', "5", 5LL},
                    FieldCase{"PlusSignAfterBlanksLeftOut", " +5", '.', " 5", 5LL},
                    FieldCase{"CommaUnderComma", "2,5", ',', "2.5", 2.5},
                    FieldCase{"PointUnderPoint", "2.5", '.', "2.5", 2.5},
                    FieldCase{"SignSeparatorAndExponentTogether", " +2,5e-1 ", ',', " 2.5e-1 ",
                              0.25},
                    FieldCase{"PointUnderCommaRefused", "2.5", ',', std::nullopt, 0LL},
                    FieldCase{"CommaUnderPointRefused", "2,5", '.', std::nullopt, 0LL},
                    FieldCase{"EmptyRefused", "", '.', std::nullopt, 0LL},
                    FieldCase{"LettersRefused", "ten", '.', std::nullopt, 0LL}),
    test::CaseLabel());

// The first field refused is named, whichever fields after it are refused too.
TEST(FirstFieldNotANumber, NamesTheFirstRefusedField) {
  for (std::size_t refused = 0; refused < std::size(kBidNumberFields); ++refused) {
    BidSettings settings = SettingsWithAllFields("0");
    // Starts at the refused field, so the fields before it keep their valid "0". The first round
    // spoils every field, the last round only the last one.
    for (std::size_t after = refused; after < std::size(kBidNumberFields); ++after)
      settings.*kBidNumberFields[after].text = "x";
    // Compares addresses: the result must point into kBidNumberFields itself, not at a copy of the
    // entry.
    EXPECT_EQ(FirstFieldNotANumber(settings, '.'), &kBidNumberFields[refused])
        << kBidNumberFields[refused].caption;
  }
}

// A minimum of 100 above a maximum of 50 passes the check, and both reach the file unswapped and
// unclamped.
TEST(FirstFieldNotANumber, NoCheckBetweenFields) {
  BidSettings settings = SettingsWithAllFields("0");
  settings.minBid = "100";
  settings.maxBid = "50";

  ASSERT_EQ(FirstFieldNotANumber(settings, '.'), nullptr);
  const ExportedTables tables = RunExportChunk(BuildLuaExport({}, settings, '.'));
  EXPECT_EQ(tables.config.at("quorvane_min_bid"), LuaNumber(100LL));
  EXPECT_EQ(tables.config.at("quorvane_max_bid"), LuaNumber(50LL));
}

// ---------------------------------------------------------------------------
// Member entries, read back by Lua

struct NameCase {
  std::string name;
  std::string literal;  // between the double quotes of the entry line
};

TEST(LuaExportMembers, NamesReadBackByteForByte) {
  const std::vector<NameCase> cases = {
      {"Vex\\mar", "Vex\\\\mar"},
      {"Zorvak\\", "Zorvak\\\\"},  // would otherwise escape the closing quote
      {"a\\nb", "a\\\\nb"},        // would otherwise become a line break
      {"\\65", "\\\\65"},          // would otherwise become "A"
      {"\\\\", "\\\\\\\\"},
      {"\xC3\x89lo\xC3\xAFse", "\xC3\x89lo\xC3\xAFse"},  // ISO 8859-1 letters carried into UTF-8
      {"Ka\xD7r", "Ka\xD7r"},                            // a byte the transcoding leaves alone
      // Only a points export gives these; the literal must still close where it should.
      {"Say \"hi\"", "Say \\\"hi\\\""},
      {"Two\nLines", "Two\\nLines"},
      {"Car\rReturn", "Car\\rReturn"},
      {"\\\"", "\\\\\\\""},
  };
  // All names share one export, so a literal that closes too early or too late spoils the run for
  // every one of them. The names must differ from each other, because the expected table holds one
  // entry per key.
  std::vector<MemberRow> rows;
  LuaNumberTable expected;
  for (const NameCase& c : cases) {
    rows.push_back({c.name, "1"});
    // Keyed by the raw name, not by the literal: Lua has to undo the escapes and arrive at the
    // original bytes.
    expected.emplace(c.name, 1LL);
  }

  const std::string file = BuildLuaExport(rows, SettingsWithAllFields("0"), '.');

  for (const NameCase& c : cases) {
    EXPECT_NE(file.find(EntryLine(c.literal, "1")), std::string::npos) << c.name;
  }
  EXPECT_EQ(RunExportChunk(file).users, expected);
}

struct PointsCase {
  const char* label;
  // There is no refused form here, unlike in FieldCase: each points text is expected to be
  // written.
  std::string points;
  char separator;
  std::string written;
  LuaNumber value;
};

void PrintTo(const PointsCase& c, std::ostream* os) { *os << c.label; }

class MemberPoints : public testing::TestWithParam<PointsCase> {};

TEST_P(MemberPoints, WrittenAsLuaNumeral) {
  const PointsCase& c = GetParam();

  const std::string file =
      BuildLuaExport({{"Zorvak", c.points}}, SettingsWithAllFields("0"), c.separator);

  EXPECT_NE(file.find(EntryLine("Zorvak", c.written)), std::string::npos);
  EXPECT_EQ(RunExportChunk(file).users, (LuaNumberTable{{"Zorvak", c.value}}));
}

// Only the separator changes, so "1,5E-5" keeps its capital E. The largest integer case is 2^63 -
// 1, the top of Lua's 64-bit range. Twenty nines lie beyond it: the digits in the file stay the
// same, but Lua reads them as the float 1e20.
INSTANTIATE_TEST_SUITE_P(
    LuaExport, MemberPoints,
    testing::Values(PointsCase{"WholeNumber", "120", '.', "120", 120LL},
                    PointsCase{"Negative", "-3", '.', "-3", -3LL},
                    PointsCase{"FractionUnderComma", "75,5", ',', "75.5", 75.5},
                    PointsCase{"FractionUnderPoint", "75.5", '.', "75.5", 75.5},
                    PointsCase{"GeneralFormatExponentUnderComma", "1,5E-5", ',', "1.5E-5", 1.5e-5},
                    PointsCase{"GeneralFormatLargeExponent", "1E+15", ',', "1E+15", 1e15},
                    // Beyond 2^53: exact only if the text reaches Lua untouched.
                    PointsCase{"HugeIntegerKeptExact", "9007199254740993", '.', "9007199254740993",
                               9007199254740993LL},
                    PointsCase{"LargestInteger", "9223372036854775807", '.', "9223372036854775807",
                               9223372036854775807LL},
                    PointsCase{"IntegerBeyondRangeBecomesFloat", "99999999999999999999", '.',
                               "99999999999999999999", 1e20}),
    test::CaseLabel());

}  // namespace
}  // namespace updater
