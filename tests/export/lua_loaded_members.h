#pragma once
// What Lua 5.4 itself reads from a member file: the file loaded as
// luaL_loadfile loads it (byte-order mark and all) and run in a bare state.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace updater::test {

// QuorvaneUsers's string keys, each with its value as Lua's tostring writes
// it; nothing when the file does not load or run. A global that is no table
// gives no members.
std::optional<std::map<std::string, std::string>> LuaLoadedMembers(std::string_view fileText);

// The value of the Lua expression `expression` as Lua's tostring writes it.
std::string LuaValueText(std::string_view expression);

}  // namespace updater::test
