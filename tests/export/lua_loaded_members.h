#pragma once
// What Lua 5.4 itself reads from a member file: the file loaded as
// luaL_loadfile loads it (byte-order mark and all) and run in a bare state
// whose globals hold only `_G`, stopped after more instructions than the
// sandbox allows.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace updater::test {

struct LoadedValue {
  int type;          // LUA_TNUMBER, LUA_TSTRING, ...
  std::string text;  // as Lua's tostring writes it
  bool operator==(const LoadedValue&) const = default;
};
using LoadedMembers = std::map<std::string, LoadedValue>;

// QuorvaneUsers's string keys, each with its value; nothing when the file
// does not load or run to its end. A global that is no table gives no members.
std::optional<LoadedMembers> LuaLoadedMembers(std::string_view fileText);

// The points text that the reader gives for `value` (export/exported_members.h).
std::string ReaderPointsOf(const LoadedValue& value);

}  // namespace updater::test
