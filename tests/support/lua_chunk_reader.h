#pragma once
// Runs an exported file in a bare Lua 5.4 state and reads back the two tables
// it assigns, so the tests see the file the way the add-on does.

#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace updater::test {

// A Lua number keeps its subtype: 5 and 5.0 differ.
using LuaNumber = std::variant<long long, double>;
using LuaNumberTable = std::map<std::string, LuaNumber>;

struct ExportedTables {
  LuaNumberTable users;   // QuorvaneUsers
  LuaNumberTable config;  // QuorvaneConfig
};

// Throws std::runtime_error with Lua's message when the chunk does not load or
// run, or when a table is missing or holds a non-string key or non-number value.
ExportedTables RunExportChunk(std::string_view chunk);

}  // namespace updater::test
