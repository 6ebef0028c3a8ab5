// The member table of a file that an export would replace, as Lua reads it:
// from the text the export writes, from files people edit, checked against
// what Lua 5.4 itself loads, and from files on disk.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <string>
#include <vector>

#include "export/exported_members.h"
#include "export/lua_export.h"
#include "tests/export/lua_loaded_members.h"
#include "tests/support/worked_example.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace updater {
namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

Members MembersOf(const MemberFile& file) {
  Members members;
  for (std::size_t i = 0; i < file.members.size(); ++i)
    members.emplace_back(file.members[i].name, file.members[i].points);
  return members;
}

const BidSettings kBids{"0", "9999", "0", "0", "0", false, false, true};

// Whether a file of `text` is one that an empty list does not replace unasked.
bool ListsMembers(std::string_view text) { return !ReadMemberFile(text).members.empty(); }
bool FileListsMembers(const QString& path) { return !ReadFileMembers(path).members.empty(); }

std::string ExportOf(const std::vector<MemberRow>& rows) {
  return BuildLuaExport(rows, kBids, '.');
}

TEST(ListsMembers, TheExportsOwnTextListsMembersExactlyWhenItHasRows) {
  const std::vector<MemberRow> rows = {{"Zorvak", "120"}, {"Vexmar", "75"}};
  for (std::size_t count = 0; count <= rows.size(); ++count) {
    const std::vector<MemberRow> some(rows.begin(),
                                      rows.begin() + static_cast<std::ptrdiff_t>(count));
    EXPECT_EQ(ListsMembers(ExportOf(some)), count > 0) << count;
  }
}

struct FileCase {
  const char* label;
  std::string text;
  bool lists;
};

const std::string kOwn = test::kWorkedExampleFile;
const std::string kEmptyOwn = ExportOf({});

// Each a file that Lua loads and runs, unless its label says otherwise; Lua
// reads the same members from it, unless the label begins "rather asked".
const std::vector<FileCase> kFileCases = {
    {"byte-order mark, as Notepad saves it", "\xEF\xBB\xBF" + kOwn, true},
    {"byte-order mark before an empty table", "\xEF\xBB\xBF" + kEmptyOwn, false},
    {"brace on the next line", "QuorvaneUsers =\r\n{\r\n\t[\"A\"] = 1,\r\n}\r\n", true},
    {"blanks everywhere", "  QuorvaneUsers\t=\f\v{\n\t[\"A\"]\t=\t1\n}\n", true},
    {"line and long comments before the table",
     "-- refreshed before the raid\r\n--[[ by hand\r\n]] --[==[ ]] ]=] ]==]\r\n" + kOwn, true},
    {"comments between every token",
     "QuorvaneUsers --[[a]] = --b\n { --[=[c]=] [ --d\n \"A\" --[[e]] ] --f\n = - --g\n 5 --h\n }",
     true},
    {"a first line for the shell", "#!/usr/bin/lua5.4 -\nQuorvaneUsers = {A = 1}\n", true},
    {"a name key", "QuorvaneUsers = { Aldric = 152 }", true},
    {"separated by semicolons", "QuorvaneUsers = { [\"A\"] = 1; [\"B\"] = 2; }", true},
    {"the members' table after the settings",
     kOwn.substr(kOwn.find("\r\n\r\n") + 4) + kOwn.substr(0, kOwn.find("\r\n\r\n") + 2), true},
    {"on one line with other statements", "x = 1 QuorvaneUsers = {[\"A\"]=1} y = 2", true},
    {"an empty table", "QuorvaneUsers = {}\n", false},
    {"a table of blanks and comments",
     "QuorvaneUsers = {\r\n  -- nobody yet\r\n  --[[ [\"A\"] = 1, ]]\r\n}\r\n", false},
    {"only values without keys", "QuorvaneUsers = { 5, \"A\", {B = 1} }", false},
    {"only number keys", "QuorvaneUsers = { [1] = 5, [2.5] = 6 }", false},
    {"a later empty table replaces the first", kOwn + "QuorvaneUsers = {}\r\n", false},
    {"a later table replaces an empty one", "QuorvaneUsers = {}\r\n" + kOwn, true},
    {"a later other value", kOwn + "QuorvaneUsers = nil\r\n", false},
    {"only in a line comment", "-- QuorvaneUsers = {[\"A\"] = 1}\n", false},
    {"only in a long comment", "--[==[\nQuorvaneUsers = {[\"A\"] = 1}\n]==]\n", false},
    {"only in a string", "Note = \"QuorvaneUsers = {[\\\"A\\\"] = 1}\"\n", false},
    {"only in a long string", "Note = [[\nQuorvaneUsers = {[\"A\"] = 1}\n]]\n", false},
    {"a field of another table", "Other = { QuorvaneUsers = {[\"A\"] = 1} }\n", false},
    {"a field of another global", "Other = {} Other.QuorvaneUsers = {[\"A\"] = 1}\n", false},
    {"a local", "local QuorvaneUsers = {[\"A\"] = 1}\n", false},
    {"inside a function never called", "function f() QuorvaneUsers = {[\"A\"] = 1} end\n", false},
    {"inside a block that runs", "do QuorvaneUsers = {[\"A\"] = 1} end\n", true},
    {"inside a loop's block", "for i = 1, 1 do QuorvaneUsers = {[\"A\"] = 1} end\n", true},
    {"rather asked: inside a block that does not run",
     "if false then QuorvaneUsers = {[\"A\"] = 1} end\n", true},
    {"a prefix of another name", "xQuorvaneUsers = {[\"A\"] = 1}\n", false},
    {"the settings table alone", "QuorvaneConfig = {\n\t[\"timer\"] = 0,\n}\n", false},
    {"an empty file", "", false},
    // Lua does not load these.
    {"not Lua: plain notes", "notes about the raid\n", false},
    {"not Lua: cut short after an entry", "QuorvaneUsers = {\r\n\t[\"A\"] = 1,\r\n", true},
    {"not Lua: cut short before any entry", "QuorvaneUsers = {\r\n", false},
    {"not Lua: an unfinished string before the table",
     "Note = \"open\nQuorvaneUsers = {[\"A\"] = 1}\n", false},
};

TEST(ListsMembers, AFileListsMembersByWhatLuaReads) {
  for (const FileCase& c : kFileCases) EXPECT_EQ(ListsMembers(c.text), c.lists) << c.label;
}

// The table's expectations, held to Lua itself wherever Lua loads the file:
// the same members, each with a value that Lua reads from the points text.
TEST(ListsMembers, AgreesWithLuaOnEveryFileItLoads) {
  for (const FileCase& c : kFileCases) {
    const auto loaded = test::LuaLoadedMembers(c.text);
    EXPECT_EQ(loaded.has_value(), std::string_view(c.label).substr(0, 8) != "not Lua:") << c.label;
    if (!loaded || std::string_view(c.label).starts_with("rather asked")) continue;
    std::map<std::string, std::string> read;
    for (const auto& [name, points] : MembersOf(ReadMemberFile(c.text)))
      read[name] = test::LuaValueText(points);
    EXPECT_EQ(read, *loaded) << c.label;
    EXPECT_TRUE(ReadMemberFile(c.text).complete) << c.label;
  }
}

TEST(ReadMemberFile, TheExportsOwnNamesAndPointsComeBackAsWritten) {
  const std::vector<MemberRow> rows = {
      {"Vex\\mar", "120"},
      {"Say \"hi\"", "-3"},
      {"Two\nLines", "75.5"},
      {"Car\rReturn", "1.5E-5"},
      {"\xC3\x89lo\xC3\xAFse", "9223372036854775807"},
  };
  const MemberFile file = ReadMemberFile(ExportOf(rows));
  EXPECT_TRUE(file.complete);
  Members expected;
  for (const MemberRow& row : rows) expected.emplace_back(row.name, row.points);
  EXPECT_EQ(MembersOf(file), expected);
}

TEST(ReadMemberFile, KeysAreReadWithEveryStringFormLuaHas) {
  const std::string file =
      "QuorvaneUsers = {\n"
      "  ['single \"quoted\"'] = 1,\n"
      "  [\"\\x41\\66\\u{43}\\u{E9}\\z   \n   D\\\"\\\\\\'\\t\"] = 2,\n"
      "  [ [[long]] ] = 3,\n"
      "  [ [==[a]]b]=]c]==] ] = 4,\n"
      "  [ [[\r\nfirst break left out\r\nthen each break as LF\n\r]] ] = 5,\n"
      "  [\"line\\\r\nbreak\"] = 6,\n"
      "  [\"\\u{7FFFFFFF}\"] = 7,\n"
      "}\n";
  const MemberFile read = ReadMemberFile(file);
  EXPECT_TRUE(read.complete);
  EXPECT_EQ(MembersOf(read), (Members{{"single \"quoted\"", "1"},
                                      {"ABC\xC3\xA9"
                                       "D\"\\'\t",
                                       "2"},
                                      {"long", "3"},
                                      {"a]]b]=]c", "4"},
                                      {"first break left out\nthen each break as LF\n", "5"},
                                      {"line\nbreak", "6"},
                                      {"\xFD\xBF\xBF\xBF\xBF\xBF", "7"}}));
  // Lua reads the same keys.
  const auto loaded = test::LuaLoadedMembers(file);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->size(), read.members.size());
  for (std::size_t i = 0; i < read.members.size(); ++i)
    EXPECT_EQ(loaded->count(std::string(read.members[i].name)), 1u) << read.members[i].name;
}

TEST(ReadMemberFile, PointsAreTheNumeralOrTheValuesText) {
  const MemberFile read = ReadMemberFile(
      "QuorvaneUsers = { A = - 5, B = 0x1F, C = .5e+2, D = \"12\", E = 1 + 2, F = {1, 2},"
      " G = function() return 1, 2 end, H = nil, A = 7 }");
  EXPECT_TRUE(read.complete);
  // A name given twice keeps its first place and takes its last points.
  EXPECT_EQ(MembersOf(read), (Members{{"A", "7"},
                                      {"B", "0x1F"},
                                      {"C", ".5e+2"},
                                      {"D", "\"12\""},
                                      {"E", "1 + 2"},
                                      {"F", "{1, 2}"},
                                      {"G", "function() return 1, 2 end"},
                                      {"H", "nil"}}));
}

// A fault that keeps Lua from loading the file ends the read; the members
// read before it stay.
TEST(ReadMemberFile, AFaultEndsTheReadAndKeepsWhatCameBefore) {
  const std::pair<const char*, const char*> faults[] = {
      {"an unfinished string", "\"open"},
      {"a line break in a string", "\"open\n\""},
      {"an unknown escape", "\"\\q\""},
      {"a decimal escape beyond 255", "\"\\256\""},
      {"a hexadecimal escape of one digit", "\"\\x4\""},
      {"a UTF-8 escape without its brace", "\"\\u{41\""},
      {"a UTF-8 escape beyond 2^31", "\"\\u{80000000}\""},
      {"an unfinished long string", "[==[ ]=]"},
      {"an unfinished long comment", "--[[ "},
      {"a long bracket without its second bracket", "[=="},
      {"a numeral touching a letter", "3x"},
      {"a numeral that does not convert", "1e"},
      {"a byte no Lua chunk holds", "@"},
      {"a table that does not close", "{"},
      {"a bracket closing what is not open", ")"},
  };
  const std::string before = "QuorvaneUsers = {[\"A\"] = 1, B = ";
  for (const auto& [label, fault] : faults) {
    const MemberFile read = ReadMemberFile(before + fault + ", C = 3 }");
    EXPECT_FALSE(read.complete) << label;
    EXPECT_EQ(MembersOf(read), (Members{{"A", "1"}})) << label;
    EXPECT_FALSE(test::LuaLoadedMembers(before + fault + ", C = 3 }")) << label;
  }
}

class FileListsMembersTest : public testing::Test {
 protected:
  QString PathIn(const char* name) const { return folder_.filePath(QLatin1String(name)); }
  void Write(const QString& path, const std::string& bytes) const {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
  }
  QTemporaryDir folder_;
};

TEST_F(FileListsMembersTest, TheWholeFileIsRead) {
  Write(PathIn("Quorvane.lua"), test::kWorkedExampleFile);
  EXPECT_TRUE(FileListsMembers(PathIn("Quorvane.lua")));
  EXPECT_EQ(MembersOf(ReadFileMembers(PathIn("Quorvane.lua"))),
            (Members{{"Zorvak", "120"}, {"Vexmar", "75"}}));
  EXPECT_FALSE(FileListsMembers(PathIn("missing.lua")));
  EXPECT_FALSE(FileListsMembers(folder_.path())) << "a folder lists nothing";
  // The table far from the start, after a long comment.
  Write(PathIn("late.lua"), "--[[" + std::string(1 << 20, '\n') + "]]" + test::kWorkedExampleFile);
  EXPECT_TRUE(FileListsMembers(PathIn("late.lua")));
}

#ifdef Q_OS_UNIX
TEST_F(FileListsMembersTest, LinksAreFollowedAndAPipeIsNotOpened) {
  Write(PathIn("Quorvane.lua"), test::kWorkedExampleFile);
  ASSERT_TRUE(QFile::link(PathIn("Quorvane.lua"), PathIn("link.lua")));
  EXPECT_TRUE(FileListsMembers(PathIn("link.lua")));
  // Opening a pipe would wait for a writer that never comes.
  ASSERT_EQ(mkfifo(PathIn("pipe.lua").toLocal8Bit().constData(), 0600), 0);
  EXPECT_FALSE(FileListsMembers(PathIn("pipe.lua")));
}
#endif

}  // namespace
}  // namespace updater
