// The sandbox that runs the old file: its limits, each held to, and Lua's own
// reading and comparing of numbers.

#include "export/lua_sandbox.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace updater {
namespace {

// Each call makes its own sandbox, so neither globals nor used-up limits carry over from one chunk
// to the next. The message is dropped because these cases judge the outcome alone.
ChunkOutcome RunWith(const SandboxLimits& limits, std::string_view chunk) {
  LuaSandbox sandbox(limits);
  TextPieces pieces(chunk);
  std::string message;
  return sandbox.Run(pieces, message);
}

// Takes the instruction limit out of play, so that the memory or time limit is the one that ends
// the chunk.
constexpr std::uint64_t kAnyCount = std::numeric_limits<std::uint64_t>::max();

TEST(LuaSandbox, EachLimitEndsTheChunkThatBreaksIt) {
  using std::chrono::milliseconds;
  // Two equal strings of 16 MiB that are not one object: each comparison
  // reads them whole, so few instructions take long.
  const std::string slowLoop =
      "local a = 'x' for i = 1, 24 do a = a .. a end local b, c = 'y' .. a, 'y' .. a "
      "while b == c do end";
  const struct {
    const char* label;
    // In order: memory in bytes, instructions, running time. A failing case has one tight limit
    // and the others wide. The slow loop gets 1 GiB, since its 16 MiB strings would otherwise run
    // out of memory before the 50 ms are up.
    SandboxLimits limits;
    // Null stands for largeChunk. The table keeps only the pointer, so slowLoop has to outlive the
    // loop below.
    const char* chunk;
    ChunkOutcome outcome;
  } cases[] = {
      {"a short run within every limit",
       {1 << 20, 1000, milliseconds(1000)},
       "x = 1",
       ChunkOutcome::kRan},
      {"a loop of few instructions",
       {1 << 20, 1000, milliseconds(60'000)},
       "while true do end",
       ChunkOutcome::kTooManyInstructions},
      {"a loop of slow instructions",
       {std::size_t{1} << 30, kAnyCount, milliseconds(50)},
       slowLoop.c_str(),
       ChunkOutcome::kTooLong},
      {"a table that grows",
       {1 << 20, kAnyCount, milliseconds(60'000)},
       "local t = {} for i = 1, 1e9 do t[i] = i end",
       ChunkOutcome::kOutOfMemory},
      {"a chunk too large to load",
       {1 << 16, kAnyCount, milliseconds(60'000)},
       nullptr,
       ChunkOutcome::kOutOfMemory},
      {"no room for a state",
       {64, kAnyCount, milliseconds(60'000)},
       "x = 1",
       ChunkOutcome::kNoState},
  };
  // 2^17 characters against a limit of 2^16 bytes: the string constant alone does not fit, so
  // loading fails.
  const std::string largeChunk = "x = '" + std::string(1 << 17, 'x') + "'";
  for (const auto& c : cases)
    EXPECT_EQ(RunWith(c.limits, c.chunk ? c.chunk : largeChunk), c.outcome) << c.label;
}

// The first line runs and the second fails, which shows that lines count from 1 and that Lua's own
// error gives kFailed, not one of the limit outcomes.
TEST(LuaSandbox, LuasMessageNamesTheLine) {
  LuaSandbox sandbox(kMemberFileLimits);
  TextPieces pieces("x = 1\nx = nil + 1\n");
  std::string message;
  EXPECT_EQ(sandbox.Run(pieces, message), ChunkOutcome::kFailed);
  EXPECT_EQ(message, "line 2: attempt to perform arithmetic on a nil value");
}

// The field that does not fit the kind must be 0, hence all three are checked each time. "0x.8p1"
// is 0.5 times 2, a float even though it is whole; 2^63 is one past the largest integer and so
// becomes a float.
TEST(NumeralReader, ReadsANumberAsLuaConvertsAString) {
  using Kind = LuaValue::Kind;
  const struct {
    const char* text;
    Kind kind;
    std::int64_t integer;
    double number;
  } cases[] = {
      {"16", Kind::kInteger, 16, 0},
      {"0x10", Kind::kInteger, 16, 0},
      {"-5", Kind::kInteger, -5, 0},
      {"5.0", Kind::kFloat, 0, 5},
      {"1E1", Kind::kFloat, 0, 10},
      {"0x.8p1", Kind::kFloat, 0, 1},
      {"9223372036854775808", Kind::kFloat, 0, 9223372036854775808.0},
      {"five", Kind::kOther, 0, 0},
      {"", Kind::kOther, 0, 0},
      {"inf", Kind::kOther, 0, 0},
  };
  NumeralReader numerals;
  for (const auto& c : cases) {
    const LuaValue value = numerals.Read(c.text);
    EXPECT_EQ(value.kind, c.kind) << c.text;
    EXPECT_EQ(value.integer, c.integer) << c.text;
    EXPECT_EQ(value.number, c.number) << c.text;
  }
  // The explicit length keeps the zero byte in the string; without it the text would end there and
  // read as a plain 1.
  EXPECT_EQ(numerals.Read(std::string("1\0", 2)).kind, Kind::kOther) << "a zero byte";
}

TEST(LuaNumbersEqual, AsLuasEqualityOfNumbers) {
  using Kind = LuaValue::Kind;
  const LuaValue five{Kind::kInteger, 5, 0};
  const LuaValue fiveFloat{Kind::kFloat, 0, 5.0};
  // 2^53 + 1 has no exact double. Converting it to one would round to 2^53 and wrongly make the
  // two equal.
  const LuaValue big{Kind::kInteger, (std::int64_t{1} << 53) + 1, 0};
  const LuaValue bigFloat{Kind::kFloat, 0, 9007199254740992.0};
  const LuaValue largest{Kind::kInteger, std::numeric_limits<std::int64_t>::max(), 0};
  const LuaValue twoTo63{Kind::kFloat, 0, 9223372036854775808.0};
  // Both number fields hold 5, so a comparison that ignored the kind would call this equal to
  // five, and to itself.
  const LuaValue other{Kind::kOther, 5, 5};
  EXPECT_TRUE(LuaNumbersEqual(five, fiveFloat));
  EXPECT_TRUE(LuaNumbersEqual(fiveFloat, five));
  EXPECT_TRUE(LuaNumbersEqual(five, five));
  EXPECT_FALSE(LuaNumbersEqual(big, bigFloat)) << "the float is 2^53, the integer one more";
  EXPECT_FALSE(LuaNumbersEqual(largest, twoTo63)) << "2^63 is no integer";
  EXPECT_FALSE(LuaNumbersEqual(five, other));
  EXPECT_FALSE(LuaNumbersEqual(other, other));
}

}  // namespace
}  // namespace updater
