#include "tests/export/lua_loaded_members.h"

#include <QFile>
#include <QTemporaryDir>
#include <lua.hpp>
#include <memory>
#include <stdexcept>

namespace updater::test {
namespace {

using LuaState = std::unique_ptr<lua_State, decltype(&lua_close)>;

LuaState NewState() {
  LuaState lua(luaL_newstate(), &lua_close);
  if (!lua) throw std::runtime_error("cannot create a Lua state");
  return lua;
}

// Takes the value at the top of the stack off it, as tostring writes it.
std::string PopAsText(lua_State* lua) {
  std::size_t length = 0;
  const char* text = luaL_tolstring(lua, -1, &length);
  std::string copy(text, length);
  lua_pop(lua, 2);  // the text and the value
  return copy;
}

std::map<std::string, std::string> StringKeyedEntries(lua_State* lua) {
  std::map<std::string, std::string> entries;
  lua_pushnil(lua);
  while (lua_next(lua, -2) != 0) {
    if (lua_type(lua, -2) == LUA_TSTRING) {
      std::size_t length = 0;
      const char* key = lua_tolstring(lua, -2, &length);
      entries[std::string(key, length)] = PopAsText(lua);
    } else {
      lua_pop(lua, 1);
    }
  }
  return entries;
}

}  // namespace

std::optional<std::map<std::string, std::string>> LuaLoadedMembers(std::string_view fileText) {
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
  if (luaL_loadfilex(lua.get(), QFile::encodeName(path).constData(), "t") != LUA_OK ||
      lua_pcall(lua.get(), 0, 0, 0) != LUA_OK)
    return std::nullopt;
  if (lua_getglobal(lua.get(), "QuorvaneUsers") != LUA_TTABLE) return {{}};
  return StringKeyedEntries(lua.get());
}

std::string LuaValueText(std::string_view expression) {
  const LuaState lua = NewState();
  const std::string chunk = "return " + std::string(expression);
  if (luaL_loadbufferx(lua.get(), chunk.data(), chunk.size(), "=value", "t") != LUA_OK ||
      lua_pcall(lua.get(), 0, 1, 0) != LUA_OK)
    throw std::runtime_error("Lua cannot evaluate " + chunk);
  return PopAsText(lua.get());
}

}  // namespace updater::test
