#pragma once
// A Lua 5.4 state that runs a chunk it cannot escape: no standard library, so
// no function that reaches files, the system or other code (no load, require,
// io, os, debug, string.dump), and no function at all in its globals but for
// `_G`, the globals table itself. The chunk is loaded as text only, never as
// a binary chunk. What it may use is bounded: the memory Lua holds at once,
// the instructions it runs, and the time it runs (an instruction that
// compares two long strings takes long, and a loop of them would not end by
// the count of instructions alone).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct lua_State;

namespace updater {

// A value as a member's points: a Lua number of either subtype, or a value
// of another type.
struct LuaValue {
  enum class Kind : std::uint8_t { kInteger, kFloat, kOther };
  Kind kind = Kind::kOther;
  std::int64_t integer = 0;
  double number = 0;
};

// Lua's raw equality of two numbers: an integer and a float are equal when the
// float is that integer exactly. A value of another type equals no number,
// and is not told equal to another such value here.
bool LuaNumbersEqual(const LuaValue& a, const LuaValue& b);

// The number at `index` of `state`'s stack as a LuaValue of its subtype;
// Kind::kOther for a value that is no number. Reads the stack only.
LuaValue LuaNumberAt(lua_State* state, int index);

struct SandboxLimits {
  std::size_t memoryBytes;
  std::uint64_t instructions;
  std::chrono::milliseconds runTime;
};

// The limits of a member file's run: room for the table of an export of a
// page at the download's cap, and a run that ends within seconds.
inline constexpr SandboxLimits kMemberFileLimits{std::size_t{1} << 30, 100'000'000,
                                                 std::chrono::seconds(10)};

// Where the chunk's text comes from, a piece at a time.
class ChunkPieces {
 public:
  virtual ~ChunkPieces() = default;
  // The next piece; empty at the end. Must not throw.
  virtual std::string_view Next() noexcept = 0;
};

// A whole text as one piece.
class TextPieces : public ChunkPieces {
 public:
  explicit TextPieces(std::string_view text) : text_(text) {}
  std::string_view Next() noexcept override {
    const std::string_view piece = text_;
    text_ = {};
    return piece;
  }

 private:
  std::string_view text_;
};

enum class ChunkOutcome {
  kRan,                  // loaded and ran to its end
  kNoState,              // no Lua state could be made: memory ran out
  kNotLoaded,            // not a Lua chunk: Lua's message says why
  kFailed,               // an error while it ran: Lua's message says which
  kOutOfMemory,          // it needed more than the memory limit
  kTooManyInstructions,  // it ran more than the instruction limit
  kTooLong,              // it ran longer than the time limit
};

class LuaSandbox {
 public:
  explicit LuaSandbox(const SandboxLimits& limits);
  ~LuaSandbox();
  LuaSandbox(const LuaSandbox&) = delete;
  LuaSandbox& operator=(const LuaSandbox&) = delete;

  // Loads the chunk that `pieces` gives, as luaL_loadfile loads a file's
  // text, and runs it. Lua's message for kNotLoaded and kFailed goes to
  // `message`, with the line as "line N: ".
  ChunkOutcome Run(ChunkPieces& pieces, std::string& message);

  // Calls `function` (a lua_CFunction) in protected mode with `data` as its
  // one argument, a light user data, so that an error in it, memory running
  // out among them, comes back as false rather than ending the program.
  bool CallProtected(int (*function)(lua_State*), void* data);

  lua_State* state() const { return state_; }

  // The budget that the allocator and the count hook keep.
  struct Budget;

 private:
  Budget* budget_;
  lua_State* state_;
};

// A numeral's value as lua_stringtonumber converts it, in a bare state made
// once: for texts that are not a chunk.
class NumeralReader {
 public:
  NumeralReader();
  ~NumeralReader();
  NumeralReader(const NumeralReader&) = delete;
  NumeralReader& operator=(const NumeralReader&) = delete;

  // Kind::kOther when Lua reads no number from `text`.
  LuaValue Read(std::string_view text);

 private:
  lua_State* state_;
  std::string text_;  // `text` with the terminating zero that Lua wants
};

}  // namespace updater
