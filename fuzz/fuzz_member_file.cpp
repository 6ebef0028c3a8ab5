// The member file's reader, which runs the file in Lua's sandbox a piece at a
// time, against Lua 5.4 loading the same file as luaL_loadfile loads it
// (tests/export/lua_loaded_members.h), in two modes chosen by the first byte:
// - any bytes, handed over in pieces of a size the second byte gives: where
//   the reader ran the file or found it not Lua or failing, Lua agrees, and
//   holds the same members with the same values;
// - a member file built from the input, with blanks, comments, every key form
//   and signed numerals between its tokens: the reader runs it, with the
//   names built and the values Lua holds.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "export/exported_members.h"
#include "export/lua_export.h"
#include "fuzz/fuzz_check.h"
#include "tests/export/lua_loaded_members.h"

namespace {

using Members = std::map<std::string, std::string>;

// A text in pieces of `size` bytes, as a file is read.
class Pieces : public updater::ChunkPieces {
 public:
  Pieces(std::string_view text, std::size_t size) : text_(text), size_(size) {}
  std::string_view Next() noexcept override {
    const std::string_view piece = text_.substr(0, std::min(size_, text_.size()));
    text_.remove_prefix(piece.size());
    return piece;
  }

 private:
  std::string_view text_;
  std::size_t size_;
};

Members MembersOf(const updater::MemberFile& file) {
  Members members;
  for (std::size_t i = 0; i < file.members.size(); ++i)
    members.emplace(file.members[i].name, file.members[i].points);
  return members;
}

Members MembersOf(const updater::test::LoadedMembers& loaded) {
  Members members;
  for (const auto& [name, value] : loaded) members[name] = updater::test::ReaderPointsOf(value);
  return members;
}

// Whether the reader came to an answer that Lua without limits gives too: a
// chunk that broke a limit might run on.
bool AnswerWithinLimits(const updater::MemberFile& file) {
  using State = updater::MemberFile::State;
  return file.state == State::kRead || file.state == State::kNotLoaded ||
         file.state == State::kFailed;
}

void CheckAnyBytes(std::string_view text, std::size_t pieceSize) {
  Pieces pieces(text, pieceSize);
  const updater::MemberFile read = updater::RunMemberFile(pieces);
  if (!AnswerWithinLimits(read)) return;
  const auto loaded = updater::test::LuaLoadedMembers(text);
  FUZZ_REQUIRE(loaded.has_value() == read.Known());
  if (loaded) FUZZ_REQUIRE(MembersOf(*loaded) == MembersOf(read));
}

// Blanks, line breaks and comments, as many as the input asks for.
void AppendFiller(std::string& out, FuzzedDataProvider& input) {
  static constexpr std::string_view kFillers[] = {" ",           "\t",        "\r\n",
                                                  "\n",          "\r",        "\f",
                                                  "-- a note\n", "--[[ a ]]", "--[==[ ]] ]=] ]==]",
                                                  "--\r\n",      "--[[\n]]"};
  for (int count = input.ConsumeIntegralInRange(0, 3); count > 0; --count)
    out += input.PickValueInArray(kFillers);
}

bool IsLuaName(const std::string& name) {
  static constexpr std::string_view kReserved[] = {
      "and",      "break",  "do",   "else", "elseif", "end",  "false", "for",
      "function", "goto",   "if",   "in",   "local",  "nil",  "not",   "or",
      "repeat",   "return", "then", "true", "until",  "while"};
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (const std::string_view word : kReserved)
    if (name == word) return false;
  return name.find_first_not_of(
             "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789") ==
         std::string::npos;
}

// A name: as the export writes it, as a long string when it can be one, or as
// a Lua name when it is one.
void AppendKey(std::string& out, const std::string& name, FuzzedDataProvider& input) {
  const int form = input.ConsumeIntegralInRange(0, 2);
  if (form == 1 && IsLuaName(name)) {
    out += name;
  } else if (form == 2 && name.find_first_of("\r\n]") == std::string::npos) {
    out += "[ [=[" + name + "]=] ]";
  } else {
    out += "[\"";
    updater::AppendLuaNameLiteral(out, name);
    out += "\"]";
  }
}

std::string_view NumeralFrom(FuzzedDataProvider& input) {
  static constexpr std::string_view kNumerals[] = {
      "0", "120", "75.5", "1.5E-5", "1e+15", ".5", "5.", "0x1F", "0x.8p1", "9223372036854775807"};
  return input.PickValueInArray(kNumerals);
}

// The file, and the names it gives members.
std::string MemberFileFrom(FuzzedDataProvider& input, Members& names) {
  std::string text = input.ConsumeBool() ? "\xEF\xBB\xBF" : "";
  AppendFiller(text, input);
  text += "QuorvaneUsers";
  AppendFiller(text, input);
  text += '=';
  AppendFiller(text, input);
  text += '{';
  while (input.remaining_bytes() > 0) {
    AppendFiller(text, input);
    std::string name = input.ConsumeRandomLengthString(12);
    AppendKey(text, name, input);
    AppendFiller(text, input);
    text += '=';
    AppendFiller(text, input);
    if (input.ConsumeBool()) {
      text += "- ";  // a filler's "--" right after the sign would start a comment
      AppendFiller(text, input);
    }
    text += NumeralFrom(input);
    names[name];
    AppendFiller(text, input);
    text += input.ConsumeBool() ? ',' : ';';
  }
  text += '}';
  AppendFiller(text, input);
  return text;
}

void CheckMemberFile(FuzzedDataProvider& input) {
  Members names;
  const std::string text = MemberFileFrom(input, names);
  const updater::MemberFile read = updater::ReadMemberFile(text);
  FUZZ_REQUIRE(read.state == updater::MemberFile::State::kRead);
  const auto loaded = updater::test::LuaLoadedMembers(text);
  FUZZ_REQUIRE(loaded.has_value());
  const Members members = MembersOf(read);
  FUZZ_REQUIRE(members == MembersOf(*loaded));
  for (auto& [name, points] : names) points = members.count(name) ? members.at(name) : "";
  FUZZ_REQUIRE(names == members);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  if (data[0] & 1) {
    const std::size_t pieceSize = 1 + data[1] % 16;
    CheckAnyBytes(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2), pieceSize);
  } else {
    FuzzedDataProvider input(data + 1, size - 1);
    CheckMemberFile(input);
  }
  return 0;
}
