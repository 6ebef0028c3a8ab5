#pragma once
// What the scan kernels take and give, and the table of one target's
// kernels: shared by the loops that make them (scan_loops.h) and the choice
// among them (scan_kernels.h), neither of which includes the other.

#include <cstddef>
#include <cstdint>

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

}  // namespace updater::scan_kernels
