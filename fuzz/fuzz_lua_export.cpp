// Exports rows as the standings parser makes them and settings that pass the
// numeric check, runs the file in a fresh Lua 5.4 state with a memory and an
// instruction budget, and reads both tables back: the names as bytes and the
// values as the numbers that the locale reading gives for the texts.
//
// Input: the separator, the settings and the rows, all through FuzzedDataProvider.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/lua_export.h"
#include "fuzz/fuzz_check.h"
#include "standings/locale_number.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

using updater::BidSettings;
using updater::MemberRow;

constexpr std::size_t kMemoryBudget = 64 * 1024 * 1024;
constexpr int kInstructionBudget = 10'000'000;
constexpr int kHookInterval = 1000;

// A name as a reader can leave it: not empty and without a zero byte. A
// points export's names may hold double quotes and line breaks.
std::string NameFrom(FuzzedDataProvider& input) {
  std::string name = input.ConsumeRandomLengthString(40);
  std::erase(name, '\0');
  return name.empty() ? std::string("x") : name;
}

double FiniteFrom(FuzzedDataProvider& input) {
  const double value = input.ConsumeFloatingPoint<double>();
  return std::isfinite(value) ? value : 0.0;
}

// Points as the parser writes them, in either number mode.
std::string PointsFrom(FuzzedDataProvider& input, char separator) {
  const double value = FiniteFrom(input);
  return input.ConsumeBool() ? updater::FormatGeneral(value, separator)
                             : updater::FormatWholeNumber(value);
}

// A numeric field as the user may type it; the export only runs for texts
// that pass the locale reading, so a refused text is replaced by a number.
std::string NumericFieldFrom(FuzzedDataProvider& input, char separator) {
  std::string typed = input.ConsumeRandomLengthString(24);
  if (updater::TryReadLocaleNumber(typed, separator)) return typed;
  return updater::FormatWholeNumber(FiniteFrom(input));
}

BidSettings SettingsFrom(FuzzedDataProvider& input, char separator) {
  BidSettings settings;
  for (std::string* field :
       {&settings.minBid, &settings.maxBid, &settings.take, &settings.timer, &settings.timerBid}) {
    *field = NumericFieldFrom(input, separator);
  }
  settings.useWebDkps = input.ConsumeBool();
  settings.autoUpdateDkps = input.ConsumeBool();
  settings.secretBids = input.ConsumeBool();
  return settings;
}

struct Budget {
  std::size_t used = 0;
  int instructions = 0;
};

void* LimitedAlloc(void* ud, void* block, std::size_t oldSize, std::size_t newSize) {
  auto* budget = static_cast<Budget*>(ud);
  const std::size_t previous = block ? oldSize : 0;
  if (newSize == 0) {
    std::free(block);
    budget->used -= previous;
    return nullptr;
  }
  if (newSize > previous && budget->used + (newSize - previous) > kMemoryBudget) return nullptr;
  void* grown = std::realloc(block, newSize);
  if (grown) budget->used = budget->used - previous + newSize;
  return grown;
}

void CountInstructions(lua_State* state, lua_Debug*) {
  Budget* budget = nullptr;
  lua_getallocf(state, reinterpret_cast<void**>(&budget));
  budget->instructions += kHookInterval;
  if (budget->instructions > kInstructionBudget) luaL_error(state, "instruction budget spent");
}

using NumberTable = std::map<std::string, double>;

// The global `name` as a table of string keys and number values.
NumberTable ReadNumberTable(lua_State* state, const char* name) {
  NumberTable table;
  FUZZ_REQUIRE(lua_getglobal(state, name) == LUA_TTABLE);
  lua_pushnil(state);
  while (lua_next(state, -2) != 0) {
    FUZZ_REQUIRE(lua_type(state, -2) == LUA_TSTRING);
    FUZZ_REQUIRE(lua_type(state, -1) == LUA_TNUMBER);
    std::size_t length = 0;
    const char* key = lua_tolstring(state, -2, &length);
    table[std::string(key, length)] = lua_tonumber(state, -1);
    lua_pop(state, 1);
  }
  lua_pop(state, 1);
  return table;
}

struct Tables {
  NumberTable users;
  NumberTable config;
};

Tables RunChunk(const std::string& chunk) {
  Budget budget;
  lua_State* state = lua_newstate(LimitedAlloc, &budget);
  FUZZ_REQUIRE(state != nullptr);
  lua_sethook(state, CountInstructions, LUA_MASKCOUNT, kHookInterval);
  const bool ran = luaL_loadbufferx(state, chunk.data(), chunk.size(), "=export", "t") == LUA_OK &&
                   lua_pcall(state, 0, 0, 0) == LUA_OK;
  if (!ran) std::fprintf(stderr, "Lua: %s\n", lua_tostring(state, -1));
  FUZZ_REQUIRE(ran);
  Tables tables{ReadNumberTable(state, "QuorvaneUsers"), ReadNumberTable(state, "QuorvaneConfig")};
  lua_close(state);
  return tables;
}

double LocaleValue(std::string_view text, char separator) {
  const std::optional<double> value = updater::TryReadLocaleNumber(text, separator);
  FUZZ_REQUIRE(value.has_value());
  return *value;
}

// A later row of the same name replaces an earlier one, as in the Lua table.
NumberTable ExpectedUsers(const std::vector<MemberRow>& rows, char separator) {
  NumberTable users;
  for (const MemberRow& row : rows) users[row.name] = LocaleValue(row.points, separator);
  return users;
}

NumberTable ExpectedConfig(const BidSettings& settings, char separator) {
  return {{"quorvane_min_bid", LocaleValue(settings.minBid, separator)},
          {"quorvane_max_bid", LocaleValue(settings.maxBid, separator)},
          {"takedkps", LocaleValue(settings.take, separator)},
          {"timer", LocaleValue(settings.timer, separator)},
          {"timerbid", LocaleValue(settings.timerBid, separator)},
          {"use_web_dkp", settings.useWebDkps ? 1.0 : 0.0},
          {"autoupdate", settings.autoUpdateDkps ? 1.0 : 0.0},
          {"secretbids", settings.secretBids ? 1.0 : 0.0}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const char separator = input.ConsumeBool() ? ',' : '.';
  const BidSettings settings = SettingsFrom(input, separator);
  std::vector<MemberRow> rows;
  while (input.remaining_bytes() > 0) {
    std::string name = NameFrom(input);
    rows.push_back({std::move(name), PointsFrom(input, separator)});
  }
  FUZZ_REQUIRE(updater::FirstFieldNotANumber(settings, separator) == nullptr);

  const Tables tables = RunChunk(updater::BuildLuaExport(rows, settings, separator));
  FUZZ_REQUIRE(tables.users == ExpectedUsers(rows, separator));
  FUZZ_REQUIRE(tables.config == ExpectedConfig(settings, separator));
  return 0;
}
