// The member table of a file that an export would replace, as Lua 5.4 holds
// it once the file has run: from the text the export writes, from files
// people edit, checked against what Lua itself loads, and from files on disk.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <lua.hpp>
#include <map>
#include <string>
#include <vector>

#include "export/exported_members.h"
#include "export/lua_export.h"
#include "tests/export/lua_loaded_members.h"
#include "tests/support/worked_example.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace updater {
namespace {

using Members = std::map<std::string, std::string>;
using State = MemberFile::State;

// The map sorts by name, so tests compare members without regard to their order in the file, and
// emplace keeps the first of two equal names. The state is not looked at: a file that failed and a
// file with an empty table both give an empty map, so a test that cares must check the state as
// well.
Members MembersOf(const MemberFile& file) {
  Members members;
  for (std::size_t i = 0; i < file.members.size(); ++i)
    members.emplace(file.members[i].name, file.members[i].points);
  return members;
}

// kEmptyOwn below calls ExportOf while the program's globals are being initialised, and globals of
// one source file are initialised in the order they are written. These settings must therefore
// stay above it.
const BidSettings kBids{"0", "9999", "0", "0", "0", false, false, true};

// The settings and the decimal point are fixed, so two exports made here differ only by their
// rows.
std::string ExportOf(const std::vector<MemberRow>& rows) {
  return BuildLuaExport(rows, kBids, '.');
}

// What the empty-list question sees of a file.
enum class Lists { kNone, kSome, kUnknown };

// Known() has to be asked first. A file that Lua could not load or finish has an empty member list
// too, and asking for emptiness first would report it as kNone, a file that can be replaced
// without losing a member.
Lists ListsOf(const MemberFile& file) {
  if (!file.Known()) return Lists::kUnknown;
  return file.members.empty() ? Lists::kNone : Lists::kSome;
}

// Runs the text straight from memory; the tests of files on disk reach the same answer through
// ReadFileMembers and the overload above.
Lists ListsOf(std::string_view text) { return ListsOf(ReadMemberFile(text)); }

// With two rows the loop exports zero, one and both of them: the empty export must count as kNone,
// the other two as kSome. This ties the reader to the writer, so a change of the export's layout
// that the reader no longer understands shows here.
TEST(ReadMemberFile, TheExportsOwnTextListsMembersExactlyWhenItHasRows) {
  const std::vector<MemberRow> rows = {{"Zorvak", "120"}, {"Vexmar", "75"}};
  for (std::size_t count = 0; count <= rows.size(); ++count) {
    // Iterator arithmetic takes a signed offset, hence the cast of the unsigned count.
    const std::vector<MemberRow> some(rows.begin(),
                                      rows.begin() + static_cast<std::ptrdiff_t>(count));
    EXPECT_EQ(ListsOf(ExportOf(some)), count > 0 ? Lists::kSome : Lists::kNone) << count;
  }
}

// One file text and what the reader should make of it. The label is printed on failure, since one
// test walks the whole table.
struct FileCase {
  const char* label;
  std::string text;
  // kUnknown stands for a text that Lua refuses to load or that stops with an error, even if it
  // had assigned members by then.
  Lists lists;
};

// Held as a std::string so that cases can join and cut it. One case swaps its two halves at the
// first blank line, so the example must contain "\r\n\r\n". Without it find would give npos, npos
// + 4 would wrap round to 3, and the case would quietly test a garbled text.
const std::string kOwn = test::kWorkedExampleFile;
// The export of no rows: it still assigns the members' table, but an empty one.
const std::string kEmptyOwn = ExportOf({});
// Only the table constructor, without an assignment, so that each case can choose how the table
// reaches the global: directly, through a local, through _G or inside a function.
const std::string kAldric = "{[\"Aldric\"] = 152}";

// Each a file that Lua loads and runs when it lists members or none; Lua
// holds the same members afterwards.
const std::vector<FileCase> kFileCases = {
    {"byte-order mark, as Notepad saves it", "\xEF\xBB\xBF" + kOwn, Lists::kSome},
    {"byte-order mark before an empty table", "\xEF\xBB\xBF" + kEmptyOwn, Lists::kNone},
    {"brace on the next line", "QuorvaneUsers =\r\n{\r\n\t[\"A\"] = 1,\r\n}\r\n", Lists::kSome},
    {"blanks everywhere", "  QuorvaneUsers\t=\f\v{\n\t[\"A\"]\t=\t1\n}\n", Lists::kSome},
    {"line and long comments before the table",
     "-- refreshed before the raid\r\n--[[ by hand\r\n]] --[==[ ]] ]=] ]==]\r\n" + kOwn,
     Lists::kSome},
    {"comments between every token",
     "QuorvaneUsers --[[a]] = --b\n { --[=[c]=] [ --d\n \"A\" --[[e]] ] --f\n = - --g\n 5 --h\n }",
     Lists::kSome},
    {"a first line for the shell", "#!/usr/bin/lua5.4 -\nQuorvaneUsers = {A = 1}\n", Lists::kSome},
    {"a mark and then a first line for the shell",
     "\xEF\xBB\xBF#!/usr/bin/lua5.4\r\nQuorvaneUsers = {A = 1}\n", Lists::kSome},
    {"a name key", "QuorvaneUsers = { Aldric = 152 }", Lists::kSome},
    {"separated by semicolons", "QuorvaneUsers = { [\"A\"] = 1; [\"B\"] = 2; }", Lists::kSome},
    {"the members' table after the settings",
     kOwn.substr(kOwn.find("\r\n\r\n") + 4) + kOwn.substr(0, kOwn.find("\r\n\r\n") + 2),
     Lists::kSome},
    {"on one line with other statements", "x = 1 QuorvaneUsers = {[\"A\"]=1} y = 2", Lists::kSome},
    {"an empty table", "QuorvaneUsers = {}\n", Lists::kNone},
    {"a table of blanks and comments",
     "QuorvaneUsers = {\r\n  -- nobody yet\r\n  --[[ [\"A\"] = 1, ]]\r\n}\r\n", Lists::kNone},
    {"only values without keys", "QuorvaneUsers = { 5, \"A\", {B = 1} }", Lists::kNone},
    {"only number keys", "QuorvaneUsers = { [1] = 5, [2.5] = 6 }", Lists::kNone},
    {"a later empty table replaces the first", kOwn + "QuorvaneUsers = {}\r\n", Lists::kNone},
    {"a later table replaces an empty one", "QuorvaneUsers = {}\r\n" + kOwn, Lists::kSome},
    {"a later other value", kOwn + "QuorvaneUsers = nil\r\n", Lists::kNone},
    {"a member set after an empty table", "QuorvaneUsers = {}\nQuorvaneUsers[\"Aldric\"] = 152\n",
     Lists::kSome},
    {"a member set through a field", "QuorvaneUsers = {}\nQuorvaneUsers.Aldric = 152\n",
     Lists::kSome},
    {"a local table assigned later", "local t = " + kAldric + "\nQuorvaneUsers = t\n",
     Lists::kSome},
    {"through _G", "_G.QuorvaneUsers = " + kAldric + "\n", Lists::kSome},
    {"through _G with a string key", "_G[\"Quorvane\" .. \"Users\"] = " + kAldric, Lists::kSome},
    {"in parentheses", "QuorvaneUsers = (" + kAldric + ")\n", Lists::kSome},
    {"a key made by concatenation", "QuorvaneUsers = {[\"Ald\" .. \"ric\"] = 152}", Lists::kSome},
    {"members after a return that ends the chunk",
     "QuorvaneUsers = {}\ndo return end\nQuorvaneUsers = " + kAldric + "\n", Lists::kNone},
    {"only in a line comment", "-- QuorvaneUsers = {[\"A\"] = 1}\n", Lists::kNone},
    {"only in a long comment", "--[==[\nQuorvaneUsers = {[\"A\"] = 1}\n]==]\n", Lists::kNone},
    {"only in a string", "Note = \"QuorvaneUsers = {[\\\"A\\\"] = 1}\"\n", Lists::kNone},
    {"only in a long string", "Note = [[\nQuorvaneUsers = {[\"A\"] = 1}\n]]\n", Lists::kNone},
    {"a field of another table", "Other = { QuorvaneUsers = {[\"A\"] = 1} }\n", Lists::kNone},
    {"a field of another global", "Other = {} Other.QuorvaneUsers = {[\"A\"] = 1}\n", Lists::kNone},
    {"a local", "local QuorvaneUsers = {[\"A\"] = 1}\n", Lists::kNone},
    {"a local before the global is assigned",
     "local QuorvaneUsers\nQuorvaneUsers = " + kAldric + "\n", Lists::kNone},
    {"an environment of the chunk's own", "local _ENV = {}\nQuorvaneUsers = " + kAldric,
     Lists::kNone},
    {"inside a function never called", "function f() QuorvaneUsers = {[\"A\"] = 1} end\n",
     Lists::kNone},
    {"inside a function that is called",
     "local function f() QuorvaneUsers = " + kAldric + " end\nf()\n", Lists::kSome},
    {"inside a block that runs", "do QuorvaneUsers = {[\"A\"] = 1} end\n", Lists::kSome},
    {"inside a loop's block", "for i = 1, 1 do QuorvaneUsers = {[\"A\"] = 1} end\n", Lists::kSome},
    {"inside a block that does not run", "if false then QuorvaneUsers = {[\"A\"] = 1} end\n",
     Lists::kNone},
    {"a prefix of another name", "xQuorvaneUsers = {[\"A\"] = 1}\n", Lists::kNone},
    {"the settings table alone", "QuorvaneConfig = {\n\t[\"timer\"] = 0,\n}\n", Lists::kNone},
    {"an empty file", "", Lists::kNone},
    // Lua does not load these, or does not run them to their end.
    {"plain notes", "notes about the raid\n", Lists::kUnknown},
    {"cut short after an entry", "QuorvaneUsers = {\r\n\t[\"A\"] = 1,\r\n", Lists::kUnknown},
    {"cut short before any entry", "QuorvaneUsers = {\r\n", Lists::kUnknown},
    {"a word after the table", "QuorvaneUsers = " + kAldric + " x\n", Lists::kUnknown},
    {"an unfinished string before the table", "Note = \"open\nQuorvaneUsers = {[\"A\"] = 1}\n",
     Lists::kUnknown},
    {"a call of a function the sandbox has not", "QuorvaneUsers = " + kAldric + "\nprint(1)\n",
     Lists::kUnknown},
    {"an error after the table", "QuorvaneUsers = " + kAldric + "\nlocal x = nil + 1\n",
     Lists::kUnknown},
};

// EXPECT rather than ASSERT lets every case run, so one failure does not hide the others.
TEST(ReadMemberFile, AFileListsMembersByWhatLuaHoldsOnceItRan) {
  for (const FileCase& c : kFileCases) EXPECT_EQ(ListsOf(c.text), c.lists) << c.label;
}

// The table's expectations, held to Lua itself: it runs exactly the files
// whose members are known, and holds the same members, with the same values.
TEST(ReadMemberFile, AgreesWithLuaOnEveryFile) {
  for (const FileCase& c : kFileCases) {
    // An optional that is empty when Lua did not load the text or did not run it to its end, which
    // makes it the counterpart of Known().
    const auto loaded = test::LuaLoadedMembers(c.text);
    const MemberFile read = ReadMemberFile(c.text);
    // Both sides must agree on whether the file runs before their members can be compared. A
    // mismatch ends the test at that case.
    ASSERT_EQ(loaded.has_value(), read.Known()) << c.label;
    // Both sides agree that the members are unknown, so there is nothing to compare, and loaded
    // must not be dereferenced.
    if (!loaded) continue;
    Members luaMembers;
    // Lua's own value is put into the text form that the reader uses for points, so the two maps
    // can be compared as strings.
    for (const auto& [name, value] : *loaded) luaMembers[name] = test::ReaderPointsOf(value);
    EXPECT_EQ(MembersOf(read), luaMembers) << c.label;
  }
}

// Names and points go through the export and back. The names hold what has to be escaped or kept
// byte for byte in a Lua string: a backslash, quotes, LF, CR, UTF-8 and a zero byte.
TEST(ReadMemberFile, TheExportsOwnNamesAndPointsComeBackAsLuaHoldsThem) {
  // The last name needs its explicit length: 4 letters, the zero byte and 4 more letters make 9.
  // Built from the bare literal, the string would end at the zero byte and be just "Zero".
  const std::vector<MemberRow> rows = {
      {"Vex\\mar", "120"},
      {"Say \"hi\"", "-3"},
      {"Two\nLines", "75.5"},
      {"Car\rReturn", "1.5E-5"},
      {"\xC3\x89lo\xC3\xAFse", "9223372036854775807"},
      {std::string("Zero\0Byte", 9), "0"},
  };
  const MemberFile file = ReadMemberFile(ExportOf(rows));
  EXPECT_EQ(file.state, State::kRead);
  // Points return as Lua writes the number, not as the row spelled it: "1.5E-5" becomes "1.5e-05".
  // 9223372036854775807 is the largest 64-bit integer and comes back digit for digit because Lua
  // keeps it as an integer; a float could not hold it exactly.
  EXPECT_EQ(MembersOf(file), (Members{{"Vex\\mar", "120"},
                                      {"Say \"hi\"", "-3"},
                                      {"Two\nLines", "75.5"},
                                      {"Car\rReturn", "1.5e-05"},
                                      {"\xC3\x89lo\xC3\xAFse", "9223372036854775807"},
                                      {std::string("Zero\0Byte", 9), "0"}}));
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
  EXPECT_EQ(MembersOf(ReadMemberFile(file)), (Members{{"single \"quoted\"", "1"},
                                                      {"ABC\xC3\xA9"
                                                       "D\"\\'\t",
                                                       "2"},
                                                      {"long", "3"},
                                                      {"a]]b]=]c", "4"},
                                                      {"first break left out\nthen each break "
                                                       "as LF\n",
                                                       "5"},
                                                      {"line\nbreak", "6"},
                                                      {"\xFD\xBF\xBF\xBF\xBF\xBF", "7"}}));
}

// The points are Lua's values: a number as tostring writes it, whatever the
// numeral, with its subtype; the last value of a name given twice.
TEST(ReadMemberFile, PointsAreLuasValues) {
  // A is given twice to show that 7 replaces -5. H is set to nil, which in Lua stores no entry at
  // all, so it must be missing from the list rather than appear as "nil".
  const MemberFile read = ReadMemberFile(
      "QuorvaneUsers = { A = - 5, B = 0x1F, C = .5e+2, D = \"12\", E = 1 + 2, F = {1, 2},"
      " G = function() return 1, 2 end, H = nil, I = true, J = 5.0, K = 05, A = 7 }");
  EXPECT_EQ(read.state, State::kRead);
  // 0x1F is 31, and 05 is plain decimal 5, as Lua has no octal numerals. .5e+2 is a float, so it
  // is written 50.0 and not 50. The string "12" keeps its quotes, which tells it from the number
  // 12. Tables and functions are shown only by their kind.
  EXPECT_EQ(MembersOf(read), (Members{{"A", "7"},
                                      {"B", "31"},
                                      {"C", "50.0"},
                                      {"D", "\"12\""},
                                      {"E", "3"},
                                      {"F", "(table)"},
                                      {"G", "(function)"},
                                      {"I", "true"},
                                      {"J", "5.0"},
                                      {"K", "5"}}));
  // Use it only with names that are in the list: the result of Find is dereferenced without a
  // check.
  const auto valueOf = [&read](std::string_view name) {
    return read.members[*read.members.Find(name)].value;
  };
  EXPECT_EQ(valueOf("B").kind, LuaValue::Kind::kInteger);
  EXPECT_EQ(valueOf("B").integer, 31);
  // 5.0 is a whole number but stays a float, so the numeral's subtype survives and is not worked
  // out again from the value.
  EXPECT_EQ(valueOf("J").kind, LuaValue::Kind::kFloat);
  EXPECT_EQ(valueOf("J").number, 5.0);
  // Lua would turn "12" into a number in arithmetic, but as a stored value it is a string, and the
  // reader does not convert it.
  EXPECT_EQ(valueOf("D").kind, LuaValue::Kind::kOther);
  EXPECT_FALSE(read.members.Find("H"));
}

// A fault that keeps Lua from loading the file leaves its members unknown,
// the members before it too, and says where Lua found it.
TEST(ReadMemberFile, AFaultLuaCannotLoadLeavesTheMembersUnknown) {
  // Each fault is put in as the value of B, between a sound member before it and one after it.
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
    const std::string text = before + fault + ", C = 3 }";
    const MemberFile read = ReadMemberFile(text);
    // kNotLoaded, not kFailed: Lua compiles a chunk completely before it runs any of it, so not
    // even A = 1 has been carried out.
    EXPECT_EQ(read.state, State::kNotLoaded) << label;
    EXPECT_TRUE(read.members.empty()) << label;
    EXPECT_TRUE(read.luaMessage.starts_with("line 1: ")) << label << ": " << read.luaMessage;
    // Lua itself must refuse the text too, which keeps a wrong entry in the table above from
    // passing as a fault.
    EXPECT_FALSE(test::LuaLoadedMembers(text)) << label;
  }
}

// What a chunk may reach: nothing of the standard library, no other code.
TEST(ReadMemberFile, TheChunkReachesNoLibraryAndNoOtherCode) {
  // A global that does not exist reads as nil in Lua and raises no error, so the chunk runs to its
  // end either way and the member tells the answer: "false" when the name is absent, "true" if the
  // sandbox offered it. Unlike nil, false is stored as a value, so the member is listed.
  for (const char* name :
       {"load",   "loadstring", "dofile",         "loadfile",     "require",      "package",
        "io",     "os",         "debug",          "string",       "coroutine",    "utf8",
        "math",   "table",      "collectgarbage", "setmetatable", "getmetatable", "rawset",
        "rawget", "pcall",      "error",          "print",        "type",         "tostring",
        "next",   "pairs",      "select",         "warn"}) {
    const MemberFile read =
        ReadMemberFile("QuorvaneUsers = {[\"there\"] = " + std::string(name) + " ~= nil}");
    EXPECT_EQ(MembersOf(read), (Members{{"there", "false"}})) << name;
  }
  // Strings have no methods: there is no string library to lend them.
  EXPECT_EQ(ReadMemberFile("QuorvaneUsers = {A = (\"x\"):rep(3)}").state, State::kFailed);
  // A binary chunk is refused, as it could hold any code.
  lua_State* lua = luaL_newstate();
  // Loading only compiles the text and leaves the function on top of the stack, where lua_dump
  // expects it; nothing is run.
  ASSERT_EQ(luaL_loadstring(lua, "QuorvaneUsers = {A = 1}"), LUA_OK);
  std::string binary;
  // lua_dump hands over the binary form piece by piece. A return of 0 from the writer means to
  // carry on, and the final 0 keeps the debug information.
  lua_dump(
      lua,
      [](lua_State*, const void* bytes, std::size_t size, void* out) {
        // The pieces hold zero bytes, so they are appended by size and not as C strings.
        static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
        return 0;
      },
      &binary, 0);
  // The state can go now, as the bytes have been copied into binary.
  lua_close(lua);
  // The same source is accepted as text, so the refusal is due to its form alone. The message is
  // checked as well, since a mere syntax error would also give kNotLoaded.
  const MemberFile read = ReadMemberFile(binary);
  EXPECT_EQ(read.state, State::kNotLoaded);
  EXPECT_NE(read.luaMessage.find("binary"), std::string::npos) << read.luaMessage;
}

// Each limit of the sandbox ends a chunk that would run on, and leaves its
// members unknown.
TEST(ReadMemberFile, AChunkThatBreaksALimitLeavesTheMembersUnknown) {
  // Every chunk first sets a member and then breaks a limit, so an empty list shows that what was
  // already assigned is dropped. "return f()" is a tail call that uses no stack and so runs until
  // the instructions are used up, while the plain "f()" of the last case piles up calls until Lua
  // raises a stack overflow, an ordinary error. Doubling a string needs few instructions, as 30
  // rounds make 1 GiB, so memory gives out first.
  const std::pair<std::string, State> cases[] = {
      {"QuorvaneUsers = " + kAldric + "\nwhile true do end\n", State::kTooManyInstructions},
      {"QuorvaneUsers = " + kAldric + "\nlocal function f() return f() end\nf()\n",
       State::kTooManyInstructions},
      {"QuorvaneUsers = " + kAldric + "\nlocal s = 'x'\nwhile true do s = s .. s end\n",
       State::kOutOfMemory},
      {"QuorvaneUsers = " + kAldric + "\nlocal t = {}\nfor i = 1, 1e9 do t[i] = {} end\n",
       State::kOutOfMemory},
      {"QuorvaneUsers = " + kAldric + "\nlocal function f() f() end\nf()\n", State::kFailed},
  };
  for (const auto& [text, state] : cases) {
    const MemberFile read = ReadMemberFile(text);
    EXPECT_EQ(read.state, state) << text;
    EXPECT_TRUE(read.members.empty()) << text;
  }
}

// Each test gets its own fixture and so its own empty folder, which is removed with the fixture;
// names such as Quorvane.lua can be used again in another test.
class FileMembersTest : public testing::Test {
 protected:
  QString PathIn(const char* name) const { return folder_.filePath(QLatin1String(name)); }
  // Replaces what the file held. The bytes go out unchanged, without translation of line ends, and
  // the file is closed when the function returns, so it can be read right afterwards. A failed
  // ASSERT leaves only this function; the test that called it goes on.
  void Write(const QString& path, const std::string& bytes) const {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
  }
  // Goes through the file on disk, unlike the overload of ListsOf that takes a text.
  Lists FileLists(const char* name) const { return ListsOf(ReadFileMembers(PathIn(name))); }
  QTemporaryDir folder_;
};

TEST_F(FileMembersTest, TheWholeFileRunsAPieceAtATime) {
  Write(PathIn("Quorvane.lua"), test::kWorkedExampleFile);
  EXPECT_EQ(MembersOf(ReadFileMembers(PathIn("Quorvane.lua"))),
            (Members{{"Zorvak", "120"}, {"Vexmar", "75"}}));
  // A file that is not there has no members to lose, so it counts as kNone and not as unknown.
  EXPECT_EQ(FileLists("missing.lua"), Lists::kNone);
  // The table far from the start, after a long comment, and after a first
  // line for the shell longer than a piece.
  Write(PathIn("late.lua"), "--[[" + std::string(1 << 20, '\n') + "]]" + test::kWorkedExampleFile);
  // 1 << 20 line breaks put the table more than 1 MiB into the file, so the comment has to carry
  // over from piece to piece.
  EXPECT_EQ(FileLists("late.lua"), Lists::kSome);
  // The byte-order mark and the "#" come first, then 200,000 more bytes before the line ends. The
  // rest of that line must still be skipped when it arrives in later pieces, or Lua would meet the
  // "!" bytes as code.
  Write(PathIn("shell.lua"),
        "\xEF\xBB\xBF#" + std::string(200'000, '!') + "\n" + test::kWorkedExampleFile);
  EXPECT_EQ(FileLists("shell.lua"), Lists::kSome);
  Write(PathIn("broken.lua"), test::kWorkedExampleFile + std::string("}"));
  const MemberFile broken = ReadFileMembers(PathIn("broken.lua"));
  EXPECT_EQ(broken.state, State::kNotLoaded);
  // Lines are counted over the whole file and not per piece. The stray brace follows directly on
  // the worked example, so adding or removing a line there changes the 16.
  EXPECT_EQ(broken.luaMessage, "line 16: unexpected symbol near '}'");
}

TEST_F(FileMembersTest, AFileThatCannotBeReadIsNoFileWithoutMembers) {
  // Unlike a missing file, a folder is something that exists under the name, so the answer is
  // kUnreadable and not an empty list.
  EXPECT_EQ(ReadFileMembers(folder_.path()).state, State::kUnreadable) << "a folder";
}

#ifdef Q_OS_UNIX
TEST_F(FileMembersTest, LinksAreFollowedAndAPipeIsNotOpened) {
  // A regular file for the link to point at; its members must be found under the link's name too.
  Write(PathIn("Quorvane.lua"), test::kWorkedExampleFile);
  ASSERT_TRUE(QFile::link(PathIn("Quorvane.lua"), PathIn("link.lua")));
  EXPECT_EQ(FileLists("link.lua"), Lists::kSome);
  // Opening a pipe would wait for a writer that never comes.
  ASSERT_EQ(mkfifo(PathIn("pipe.lua").toLocal8Bit().constData(), 0600), 0);
  // Mode 0600 lets the owner read the pipe, so the refusal comes from the kind of file and not
  // from its permissions.
  EXPECT_EQ(ReadFileMembers(PathIn("pipe.lua")).state, State::kUnreadable);
}

// The size is told before a byte is read: a sparse file of gigabytes costs
// nothing. A file of the cap is read (its first byte stops Lua at once).
TEST_F(FileMembersTest, AFileBeyondTheCapIsNotRead) {
  // The first two sizes fix the limit as inclusive. 3 GiB is 3,221,225,472 bytes, more than a
  // signed 32-bit number can hold, so a size cut to 32 bits would show; the 3 is widened before
  // the shift for the same reason.
  const std::pair<const char*, std::uint64_t> sizes[] = {
      {"at the cap", kMemberFileCap},
      {"one byte beyond", kMemberFileCap + 1},
      {"3 GiB", std::uint64_t{3} << 30},
  };
  for (const auto& [label, size] : sizes) {
    const QString path = PathIn("sparse.lua");
    // Empties the file left by the previous round, so that all of the new size is a hole and takes
    // up no data on disk.
    Write(path, "");
    // truncate also lengthens a file, and the added part reads as zero bytes.
    ASSERT_EQ(truncate(QFile::encodeName(path).constData(), static_cast<off_t>(size)), 0) << label;
    // At the cap the state is kNotLoaded, which can only come from having handed the zero bytes to
    // Lua; one byte more must give kTooLarge.
    EXPECT_EQ(ReadFileMembers(path).state,
              size > kMemberFileCap ? State::kTooLarge : State::kNotLoaded)
        << label;
  }
}
#endif

#ifdef Q_OS_LINUX
// A regular file whose read fails: /proc/self/mem at offset 0, which no
// mapping covers, gives EIO to root too.
TEST_F(FileMembersTest, AReadThatFailsLeavesTheMembersUnknown) {
  ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), PathIn("mem.lua")));
  // A read error must not pass for the end of an empty file, since an empty file counts as one
  // that lists no members.
  EXPECT_EQ(ReadFileMembers(PathIn("mem.lua")).state, State::kUnreadable);
}
#endif

}  // namespace
}  // namespace updater
