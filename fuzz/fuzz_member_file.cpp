// The member file's reader against Lua 5.4, in two modes chosen by the first
// byte:
// - any bytes: a lexical error that the reader finds is one that keeps Lua
//   from loading the chunk;
// - a member file built from the input, with blanks, comments, every key form
//   and signed numerals between its tokens: the reader and Lua read the same
//   members, the reader with the numerals as written.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "export/exported_members.h"
#include "export/lua_export.h"
#include "export/lua_tokens.h"
#include "fuzz/fuzz_check.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

using Members = std::map<std::string, std::string>;

// The chunk that luaL_loadfile hands the parser: without a byte-order mark,
// and with a first line that starts with '#' left out but for its line end.
std::string_view AsLoadFileReadsIt(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (text.starts_with('#')) {
    const std::size_t lineEnd = text.find('\n');
    text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd);
  }
  return text;
}

bool LuaLoads(lua_State* lua, std::string_view chunk) {
  return luaL_loadbufferx(lua, chunk.data(), chunk.size(), "=file", "t") == LUA_OK;
}

bool HasLexicalError(std::string_view text) {
  updater::lua::Tokenizer tokens(text);
  for (;;) {
    const updater::lua::TokenKind kind = tokens.Next().kind;
    if (kind == updater::lua::TokenKind::kEnd) return false;
    if (kind == updater::lua::TokenKind::kError) return true;
  }
}

void CheckLexicalErrors(std::string_view text) {
  lua_State* lua = luaL_newstate();
  FUZZ_REQUIRE(lua != nullptr);
  if (HasLexicalError(text)) FUZZ_REQUIRE(!LuaLoads(lua, AsLoadFileReadsIt(text)));
  lua_close(lua);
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

std::string NumeralFrom(FuzzedDataProvider& input) {
  static constexpr std::string_view kNumerals[] = {
      "0", "120", "75.5", "1.5E-5", "1e+15", ".5", "5.", "0x1F", "0x.8p1", "9223372036854775807"};
  return std::string(input.PickValueInArray(kNumerals));
}

std::string MemberFileFrom(FuzzedDataProvider& input, Members& expected) {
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
    std::string points = input.ConsumeBool() ? "-" : "";
    if (!points.empty()) {
      text += "- ";  // a filler's "--" right after the sign would start a comment
      AppendFiller(text, input);
    }
    const std::string numeral = NumeralFrom(input);
    text += numeral;
    points += numeral;
    expected[name] = points;
    AppendFiller(text, input);
    text += input.ConsumeBool() ? ',' : ';';
  }
  text += '}';
  AppendFiller(text, input);
  return text;
}

Members LuaMembers(std::string_view text) {
  lua_State* lua = luaL_newstate();
  FUZZ_REQUIRE(lua != nullptr);
  FUZZ_REQUIRE(LuaLoads(lua, AsLoadFileReadsIt(text)) && lua_pcall(lua, 0, 0, 0) == LUA_OK);
  FUZZ_REQUIRE(lua_getglobal(lua, "QuorvaneUsers") == LUA_TTABLE);
  Members members;
  lua_pushnil(lua);
  while (lua_next(lua, -2) != 0) {
    FUZZ_REQUIRE(lua_type(lua, -2) == LUA_TSTRING);
    std::size_t length = 0;
    const char* key = lua_tolstring(lua, -2, &length);
    members[std::string(key, length)];
    lua_pop(lua, 1);
  }
  lua_close(lua);
  return members;
}

void CheckMemberFile(FuzzedDataProvider& input) {
  Members expected;
  const std::string text = MemberFileFrom(input, expected);
  const updater::MemberFile read = updater::ReadMemberFile(text);
  FUZZ_REQUIRE(read.complete);
  Members readMembers;
  Members keysOnly;
  for (std::size_t i = 0; i < read.members.size(); ++i) {
    readMembers[std::string(read.members[i].name)] = read.members[i].points;
    keysOnly[std::string(read.members[i].name)];
  }
  FUZZ_REQUIRE(readMembers == expected);
  FUZZ_REQUIRE(LuaMembers(text) == keysOnly);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    CheckLexicalErrors(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  } else {
    FuzzedDataProvider input(data + 1, size - 1);
    CheckMemberFile(input);
  }
  return 0;
}
