#include "tests/export/lua_loaded_members.h"

#include <QFile>
#include <QTemporaryDir>
#include <lua.hpp>
#include <memory>
#include <stdexcept>

namespace updater::test {
namespace {

using LuaState = std::unique_ptr<lua_State, decltype(&lua_close)>;

// More than the sandbox allows (export/lua_sandbox.h), so that a file the
// sandbox runs to its end runs to its end here too.
constexpr int kInstructions = 200'000'000;

void StopRun(lua_State* lua, lua_Debug*) { luaL_error(lua, "too many instructions"); }

LuaState NewState() {
  LuaState lua(luaL_newstate(), &lua_close);
  if (!lua) throw std::runtime_error("cannot create a Lua state");
  lua_pushglobaltable(lua.get());
  lua_setglobal(lua.get(), "_G");
  return lua;
}

// Takes the value at the top of the stack off it.
LoadedValue PopValue(lua_State* lua) {
  const int type = lua_type(lua, -1);
  std::size_t length = 0;
  const char* text = luaL_tolstring(lua, -1, &length);
  LoadedValue value{type, std::string(text, length)};
  lua_pop(lua, 2);  // the text and the value
  return value;
}

LoadedMembers StringKeyedEntries(lua_State* lua) {
  LoadedMembers entries;
  lua_pushnil(lua);
  while (lua_next(lua, -2) != 0) {
    if (lua_type(lua, -2) == LUA_TSTRING) {
      std::size_t length = 0;
      const char* key = lua_tolstring(lua, -2, &length);
      entries[std::string(key, length)] = PopValue(lua);
    } else {
      lua_pop(lua, 1);
    }
  }
  return entries;
}

}  // namespace

std::optional<LoadedMembers> LuaLoadedMembers(std::string_view fileText) {
  const QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("Quorvane.lua"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(fileText.data(), static_cast<qint64>(fileText.size())) !=
          static_cast<qint64>(fileText.size()))
    throw std::runtime_error("cannot write the file for Lua");
  file.close();

  // No standard libraries: the file is plain data.
  const LuaState lua = NewState();
  if (luaL_loadfilex(lua.get(), QFile::encodeName(path).constData(), "t") != LUA_OK) return {};
  lua_sethook(lua.get(), StopRun, LUA_MASKCOUNT, kInstructions);
  if (lua_pcall(lua.get(), 0, 0, 0) != LUA_OK) return {};
  if (lua_getglobal(lua.get(), "QuorvaneUsers") != LUA_TTABLE) return {{}};
  return StringKeyedEntries(lua.get());
}

std::string ReaderPointsOf(const LoadedValue& value) {
  switch (value.type) {
    case LUA_TNUMBER:
    case LUA_TBOOLEAN:
      return value.text;
    case LUA_TSTRING:
      return '"' + value.text + '"';
    default:
      return std::string("(") + lua_typename(nullptr, value.type) + ")";
  }
}

}  // namespace updater::test
