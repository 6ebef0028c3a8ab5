#include "export/lua_sandbox.h"

#include <cmath>
#include <cstdlib>
#include <lua.hpp>

namespace updater {

bool LuaNumbersEqual(const LuaValue& a, const LuaValue& b) {
  using Kind = LuaValue::Kind;
  if (a.kind == Kind::kOther || b.kind == Kind::kOther) return false;
  if (a.kind == b.kind)
    return a.kind == Kind::kInteger ? a.integer == b.integer : a.number == b.number;
  const LuaValue& whole = a.kind == Kind::kInteger ? a : b;
  const double number = a.kind == Kind::kFloat ? a.number : b.number;
  // As luaV_equalobj: the float converted to an integer exactly, within range.
  constexpr double kIntegerRange = 0x1p63;
  return number >= -kIntegerRange && number < kIntegerRange && std::floor(number) == number &&
         static_cast<std::int64_t>(number) == whole.integer;
}

LuaValue LuaNumberAt(lua_State* state, int index) {
  if (lua_type(state, index) != LUA_TNUMBER) return {};
  if (lua_isinteger(state, index))
    return {LuaValue::Kind::kInteger, lua_tointeger(state, index), 0};
  return {LuaValue::Kind::kFloat, 0, lua_tonumber(state, index)};
}

struct LuaSandbox::Budget {
  explicit Budget(const SandboxLimits& given) : limits(given) {}
  SandboxLimits limits;
  std::size_t used = 0;
  std::uint64_t instructions = 0;
  std::chrono::steady_clock::time_point deadline;
  // The limit that the count hook found broken; kRan for none.
  ChunkOutcome broken = ChunkOutcome::kRan;
};

namespace {

using Budget = LuaSandbox::Budget;

// lua_Alloc that holds Lua to the memory limit. A block that shrinks keeps
// its place should realloc fail, since Lua takes a shrink to succeed.
void* Allocate(void* data, void* block, std::size_t oldSize, std::size_t newSize) noexcept {
  Budget& budget = *static_cast<Budget*>(data);
  const std::size_t had = block == nullptr ? 0 : oldSize;  // else oldSize names a type
  if (newSize == 0) {
    std::free(block);
    budget.used -= had;
    return nullptr;
  }
  if (newSize > had && newSize - had > budget.limits.memoryBytes - budget.used) return nullptr;
  void* moved = std::realloc(block, newSize);
  if (moved == nullptr && newSize > had) return nullptr;
  budget.used = budget.used - had + newSize;
  return moved != nullptr ? moved : block;
}

// How many instructions run between two calls of the count hook: often enough
// that a loop of slow instructions ends soon after the time limit.
constexpr int kHookEvery = 100;

void CountInstructions(lua_State* state, lua_Debug*) {
  void* data = nullptr;
  lua_getallocf(state, &data);
  Budget& budget = *static_cast<Budget*>(data);
  budget.instructions += kHookEvery;
  if (budget.instructions > budget.limits.instructions) {
    budget.broken = ChunkOutcome::kTooManyInstructions;
  } else if (std::chrono::steady_clock::now() > budget.deadline) {
    budget.broken = ChunkOutcome::kTooLong;
  } else {
    return;
  }
  lua_pushliteral(state, "a limit of the sandbox");
  lua_error(state);
}

// The globals' own name, as a chunk may reach them.
int NameGlobals(lua_State* state) {
  lua_pushglobaltable(state);
  lua_setglobal(state, "_G");
  return 0;
}

// Hands Lua the chunk as luaL_loadfile hands it a file's text: a UTF-8
// byte-order mark at its start is left out, and so is a first line that then
// starts with '#' (a line for the shell), all but its line end.
class LoadFileReader {
 public:
  explicit LoadFileReader(ChunkPieces& pieces) : pieces_(pieces) {}

  static const char* Read(lua_State*, void* data, std::size_t* size) noexcept {
    const std::string_view piece = static_cast<LoadFileReader*>(data)->Next();
    *size = piece.size();
    return piece.empty() ? nullptr : piece.data();
  }

 private:
  std::string_view Next() {
    if (started_) return pieces_.Next();
    started_ = true;
    return Start();
  }

  // The first piece: the start gathered until a mark and a '#' would show.
  std::string_view Start() {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::string_view piece = pieces_.Next();
    head_.assign(piece);
    while (head_.size() <= kByteOrderMark.size() && !piece.empty()) {
      piece = pieces_.Next();
      head_.append(piece);
    }
    std::string_view start = head_;
    if (start.starts_with(kByteOrderMark)) start.remove_prefix(kByteOrderMark.size());
    if (!start.starts_with('#')) return start;
    while (start.find('\n') == std::string_view::npos) {
      start = pieces_.Next();
      if (start.empty()) return {};
    }
    return start.substr(start.find('\n'));
  }

  ChunkPieces& pieces_;
  bool started_ = false;
  std::string head_;
};

// Lua's message with the line it names as "line N: ", since the chunk has no
// name; a message that is no string is none.
std::string MessageOf(lua_State* state) {
  if (lua_type(state, -1) != LUA_TSTRING) return {};
  std::size_t size = 0;
  const char* text = lua_tolstring(state, -1, &size);
  std::string message(text, size);
  if (message.starts_with(':')) message.replace(0, 1, "line ");
  return message;
}

}  // namespace

LuaSandbox::LuaSandbox(const SandboxLimits& limits)
    : budget_(new Budget(limits)), state_(lua_newstate(Allocate, budget_)) {}

LuaSandbox::~LuaSandbox() {
  if (state_ != nullptr) lua_close(state_);
  delete budget_;
}

bool LuaSandbox::CallProtected(int (*function)(lua_State*), void* data) {
  lua_pushcfunction(state_, function);
  lua_pushlightuserdata(state_, data);
  if (lua_pcall(state_, 1, 0, 0) == LUA_OK) return true;
  lua_pop(state_, 1);
  return false;
}

ChunkOutcome LuaSandbox::Run(ChunkPieces& pieces, std::string& message) {
  if (state_ == nullptr) return ChunkOutcome::kNoState;
  if (!CallProtected(NameGlobals, nullptr)) return ChunkOutcome::kOutOfMemory;
  LoadFileReader reader(pieces);
  // "t": text only; a binary chunk is refused, as it could hold any code.
  int status = lua_load(state_, LoadFileReader::Read, &reader, "=", "t");
  ChunkOutcome failure = ChunkOutcome::kNotLoaded;
  if (status == LUA_OK) {
    budget_->deadline = std::chrono::steady_clock::now() + budget_->limits.runTime;
    lua_sethook(state_, CountInstructions, LUA_MASKCOUNT, kHookEvery);
    status = lua_pcall(state_, 0, 0, 0);
    lua_sethook(state_, nullptr, 0, 0);
    failure = ChunkOutcome::kFailed;
  }
  if (status == LUA_OK) return ChunkOutcome::kRan;
  if (status == LUA_ERRMEM) {
    failure = ChunkOutcome::kOutOfMemory;
  } else if (budget_->broken != ChunkOutcome::kRan) {
    failure = budget_->broken;
  } else {
    message = MessageOf(state_);
  }
  lua_pop(state_, 1);
  return failure;
}

NumeralReader::NumeralReader() : state_(luaL_newstate()) {}

NumeralReader::~NumeralReader() {
  if (state_ != nullptr) lua_close(state_);
}

LuaValue NumeralReader::Read(std::string_view text) {
  LuaValue value;
  if (state_ == nullptr) return value;
  text_.assign(text);
  // The size it gives counts the terminating zero: a text with a zero byte
  // in it is no numeral.
  const std::size_t read = lua_stringtonumber(state_, text_.c_str());
  if (read == 0) return value;
  if (read == text_.size() + 1) value = LuaNumberAt(state_, -1);
  lua_pop(state_, 1);
  return value;
}

}  // namespace updater
