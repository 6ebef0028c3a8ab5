#pragma once
// The two loops that the page scan spends most of its time in, with 32-byte
// compares (AVX2 on x86-64). Whether the running processor has them is known
// only at run time, so they are functions of their own, compiled for AVX2
// alone and called only where Available(). Each reads only whole blocks of 64
// bytes before `limit`, and byte_masks::kReach bytes after each.

#include <cstddef>
#include <cstdint>

#if !defined(UPDATER_PLAIN_BYTE_SCAN) && !defined(UPDATER_NARROW_BYTE_SCAN) && \
    defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define UPDATER_WIDE_BYTE_SCAN 1
#endif

namespace updater::wide_scan {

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

#if defined(UPDATER_WIDE_BYTE_SCAN)

// Whether the processor, and the system, which must save the registers, have AVX2.
bool Available();

// The first of the blocks at `pos`, `pos` + 64, ... before `limit` that has
// pairs or zeros; otherwise a block at or after `limit`, with neither.
PairBlock NextPairBlock(const char* bytes, std::size_t pos, std::size_t limit,
                        const Probes& probes);

// Writes the positions of the line break ends (an LF, or a CR that no LF
// follows) and zero bytes from `pos` on to `ends`, in order, until `count`
// are written, a zero byte's is, or the block at `limit` is reached. Returns
// how many were written; when it stops at `limit`, `pos` becomes that block.
std::size_t BreakEnds(const char* bytes, std::size_t& pos, std::size_t limit, std::size_t count,
                      std::size_t* ends);

#else

constexpr bool Available() { return false; }
inline PairBlock NextPairBlock(const char*, std::size_t pos, std::size_t, const Probes&) {
  return {pos, 0, 0};
}
inline std::size_t BreakEnds(const char*, std::size_t&, std::size_t, std::size_t, std::size_t*) {
  return 0;
}

#endif

}  // namespace updater::wide_scan
