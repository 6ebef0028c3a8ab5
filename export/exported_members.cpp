#include "export/exported_members.h"

#include <charconv>
#include <cstring>
#include <lua.hpp>
#include <new>

namespace updater {

ExportedMembers::Member ExportedMembers::operator[](std::size_t member) const {
  const Entry& entry = entries_[member];
  const std::string_view bytes(bytes_);
  return {bytes.substr(entry.at, entry.nameSize),
          bytes.substr(entry.at + entry.nameSize, entry.pointsSize), entry.value};
}

std::string_view ExportedMembers::NameOf(std::uint32_t entry) const {
  return std::string_view(bytes_).substr(entries_[entry].at, entries_[entry].nameSize);
}

std::optional<std::size_t> ExportedMembers::Find(std::string_view name) const {
  const std::uint32_t entry =
      index_.Find(name, [this](std::uint32_t other) { return NameOf(other); });
  if (entry == NameIndex::kNone) return std::nullopt;
  return entry;
}

void ExportedMembers::Append(std::string_view name, std::string_view points,
                             const LuaValue& value) {
  entries_.push_back({bytes_.size(), static_cast<std::uint32_t>(name.size()),
                      static_cast<std::uint32_t>(points.size()), value});
  bytes_ += name;
  bytes_ += points;
}

// One pass over all entries, prefetching ahead. A Lua table's keys differ,
// so no name comes twice.
void ExportedMembers::IndexNames() {
  index_.Clear();
  index_.Reserve(entries_.size());
  const auto nameOf = [this](std::uint32_t entry) { return NameOf(entry); };
  for (std::uint32_t entry = 0; entry < entries_.size(); ++entry) {
    if (entry + NameIndex::kPrefetchAhead < entries_.size())
      index_.Prefetch(NameOf(entry + NameIndex::kPrefetchAhead));
    index_.FindOrAdd(NameOf(entry), entry, nameOf);
  }
}

namespace {

// A number as Lua's tostring writes it, in the C locale's form whatever the
// program's locale: an integer in decimal, a float as "%.14g" with ".0"
// added where that looks like an integer.
std::string NumberText(const LuaValue& value) {
  char text[64];
  char* const end = text + sizeof text;
  if (value.kind == LuaValue::Kind::kInteger)
    return std::string(text, std::to_chars(text, end, value.integer).ptr);
  std::string number(text,
                     std::to_chars(text, end, value.number, std::chars_format::general, 14).ptr);
  if (number.find_first_not_of("-0123456789") == std::string::npos) number += ".0";
  return number;
}

// The value at the top of the stack as a member's points, and its text;
// reads the stack only, so that nothing Lua does here can raise an error.
LuaValue ValueAt(lua_State* state, std::string& text) {
  LuaValue value;
  switch (lua_type(state, -1)) {
    case LUA_TNUMBER:
      value = LuaNumberAt(state, -1);
      text = NumberText(value);
      break;
    case LUA_TSTRING: {
      std::size_t size = 0;
      const char* bytes = lua_tolstring(state, -1, &size);
      text.assign("\"").append(bytes, size).append("\"");
      break;
    }
    case LUA_TBOOLEAN:
      text = lua_toboolean(state, -1) ? "true" : "false";
      break;
    default:
      text.assign("(").append(lua_typename(state, lua_type(state, -1))).append(")");
  }
  return value;
}

// Where the table's entries go: called by Lua, it must not throw.
struct MemberSink {
  explicit MemberSink(ExportedMembers& table) : members(table) {}
  ExportedMembers& members;
  std::string points;
  bool outOfMemory = false;

  // The entry whose key is at -2 and value at -1, a string key.
  void Take(lua_State* state) noexcept {
    if (outOfMemory) return;
    try {
      const LuaValue value = ValueAt(state, points);
      std::size_t size = 0;
      const char* name = lua_tolstring(state, -2, &size);
      members.Append(std::string_view(name, size), points, value);
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    }
  }
};

// Hands each entry of the global QuorvaneUsers with a string key to the sink
// that is its argument. Raw reads: the chunk has no setmetatable to give a
// table a metatable.
int TakeMembers(lua_State* state) {
  MemberSink& sink = *static_cast<MemberSink*>(lua_touserdata(state, 1));
  lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  lua_pushliteral(state, "QuorvaneUsers");
  if (lua_rawget(state, -2) != LUA_TTABLE) return 0;
  lua_pushnil(state);
  while (lua_next(state, -2) != 0) {
    if (lua_type(state, -2) == LUA_TSTRING) sink.Take(state);
    lua_pop(state, 1);
  }
  return 0;
}

MemberFile::State StateAfter(ChunkOutcome outcome) {
  switch (outcome) {
    case ChunkOutcome::kRan:
      return MemberFile::State::kRead;
    case ChunkOutcome::kNotLoaded:
      return MemberFile::State::kNotLoaded;
    case ChunkOutcome::kFailed:
      return MemberFile::State::kFailed;
    case ChunkOutcome::kNoState:
    case ChunkOutcome::kOutOfMemory:
      return MemberFile::State::kOutOfMemory;
    case ChunkOutcome::kTooManyInstructions:
      return MemberFile::State::kTooManyInstructions;
    case ChunkOutcome::kTooLong:
      return MemberFile::State::kTooLong;
  }
  return MemberFile::State::kFailed;
}

}  // namespace

MemberFile RunMemberFile(ChunkPieces& pieces) {
  MemberFile file;
  LuaSandbox sandbox(kMemberFileLimits);
  file.state = StateAfter(sandbox.Run(pieces, file.luaMessage));
  if (file.state != MemberFile::State::kRead) return file;
  MemberSink sink(file.members);
  if (!sandbox.CallProtected(TakeMembers, &sink) || sink.outOfMemory) {
    file.members = {};
    file.state = MemberFile::State::kOutOfMemory;
    return file;
  }
  file.members.IndexNames();
  return file;
}

MemberFile ReadMemberFile(std::string_view text) {
  TextPieces pieces(text);
  return RunMemberFile(pieces);
}

}  // namespace updater
