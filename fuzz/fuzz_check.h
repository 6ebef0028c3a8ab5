#pragma once
// A property that does not hold ends the run like a crash, so libFuzzer keeps
// the input that broke it.

#include <cstdio>
#include <cstdlib>

namespace updater::fuzz {

[[noreturn]] inline void PropertyFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, condition);
  std::abort();
}

}  // namespace updater::fuzz

#define FUZZ_REQUIRE(condition) \
  ((condition) ? void(0) : ::updater::fuzz::PropertyFailed(#condition, __FILE__, __LINE__))
