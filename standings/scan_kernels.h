#pragma once
// The two loops that the page scan spends most of its time in, once for each
// target that the build has: plain loops, 16-byte compares (SSE2 or NEON) and,
// on x86-64, 32-byte ones (AVX2). When the program starts it takes the widest
// that the processor has; a test or fuzz target can take another.

#include <cstddef>
#include <cstdint>
#include <span>

namespace updater::scan_kernels {

// Two bytes looked for at two offsets from a position.
struct Probes {
  std::size_t firstOffset;
  char first;
  std::size_t secondOffset;
  char second;
};

// A block with positions where both probes match, or with zero bytes.
struct PairBlock {
  std::size_t pos;      // where the block starts
  std::uint64_t pairs;  // bit i set where both probes match at pos + i
  std::uint64_t zeros;  // bit i set where the byte at pos + i is zero
};

// The loops of one target. Each reads the blocks of 64 bytes at `pos`,
// `pos` + 64, ... before `limit` from `bytes`, the block at `pos`, and
// byte_masks::kReach bytes after each.
struct Kernels {
  // The first of the blocks that has pairs or zeros; otherwise a block at or
  // after `limit`, with neither.
  PairBlock (*nextPairBlock)(const char* bytes, std::size_t pos, std::size_t limit,
                             const Probes& probes);
  // Writes the positions of the line break ends (line_breaks::EndsBreak) and
  // zero bytes from `pos` on to `ends`, in order, until `count` are written, a
  // zero byte's is, or the block at `limit` is reached. Returns how many were
  // written; when it stops at `limit`, `pos` becomes that block.
  std::size_t (*breakEnds)(const char* bytes, std::size_t& pos, std::size_t limit,
                           std::size_t count, std::size_t* ends);
};

enum class Path { kPlain, kSse2, kNeon, kAvx2 };

// "plain", "sse2", "neon" or "avx2".
const char* PathName(Path path);

// The paths that the build has, narrowest first.
std::span<const Path> BuiltPaths();

// Whether the processor, and the system, which must save its registers, can
// run `path`, one that the build has.
bool ProcessorRuns(Path path);

// The widest path that the processor runs.
Path Widest();

// The kernels in use.
const Kernels& Current();

// Puts the kernels of `path` in use, where the build has them and the
// processor runs them; returns whether it did.
bool Use(Path path);

}  // namespace updater::scan_kernels
