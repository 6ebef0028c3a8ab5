/*
 * Loads the chunk, runs it in a fresh Lua state and copies two of the globals it leaves into C++
 * maps. The maps own their keys, so they outlive the state, which closes on return and on a throw
 * alike.
 */
#include "tests/support/lua_chunk_reader.h"

#include <lua.hpp>
#include <memory>
#include <stdexcept>

namespace updater::test {

namespace {

using LuaState = std::unique_ptr<lua_State, decltype(&lua_close)>;

[[noreturn]] void ThrowLuaError(lua_State* lua, std::string_view what) {
  const char* message = lua_tostring(lua, -1);
  throw std::runtime_error(std::string(what) + ": " + (message ? message : "(no message)"));
}

std::string StringKey(lua_State* lua, int index) {
  // The type is tested first because lua_tolstring turns a number key into a string in place,
  // which would confuse the lua_next walk in ReadGlobalTable.
  if (lua_type(lua, index) != LUA_TSTRING) {
    throw std::runtime_error("table key is not a string");
  }
  std::size_t length = 0;
  const char* bytes = lua_tolstring(lua, index, &length);
  return std::string(bytes, length);
}

LuaNumber NumberValue(lua_State* lua, int index) {
  // 120 is kept as a long long and 120.0 as a double; the string "5" is refused.
  if (lua_isinteger(lua, index)) {
    return static_cast<long long>(lua_tointeger(lua, index));
  }
  if (lua_type(lua, index) == LUA_TNUMBER) {
    return static_cast<double>(lua_tonumber(lua, index));
  }
  throw std::runtime_error("table value is not a number");
}

LuaNumberTable ReadGlobalTable(lua_State* lua, const char* name) {
  if (lua_getglobal(lua, name) != LUA_TTABLE) {
    throw std::runtime_error(std::string(name) + " is not a table");
  }
  LuaNumberTable table;
  lua_pushnil(lua);
  while (lua_next(lua, -2) != 0) {
    table.emplace(StringKey(lua, -2), NumberValue(lua, -1));
    // Pops the value but leaves the key, from which lua_next finds the following entry.
    lua_pop(lua, 1);
  }
  lua_pop(lua, 1);
  return table;
}

}  // namespace

ExportedTables RunExportChunk(std::string_view chunk) {
  // No standard libraries: the file must be plain data.
  LuaState lua(luaL_newstate(), &lua_close);
  if (!lua) {
    throw std::runtime_error("cannot create a Lua state");
  }
  // Mode "t" accepts source text only, so a precompiled chunk fails to load.
  if (luaL_loadbufferx(lua.get(), chunk.data(), chunk.size(), "=export", "t") != LUA_OK) {
    ThrowLuaError(lua.get(), "load");
  }
  if (lua_pcall(lua.get(), 0, 0, 0) != LUA_OK) {
    ThrowLuaError(lua.get(), "run");
  }
  return {ReadGlobalTable(lua.get(), "QuorvaneUsers"),
          ReadGlobalTable(lua.get(), "QuorvaneConfig")};
}

}  // namespace updater::test
