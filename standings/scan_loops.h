#pragma once
// The kernels of scan_kernel_types.h, written once over the chunk operations `Ops`
// of a target; scan_kernels.cpp and scan_kernels_avx2.cpp compile them.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "standings/byte_masks.h"
#include "standings/scan_kernel_types.h"

namespace updater::scan_kernels {

// How far ahead of a block the loops ask for the page's bytes: the
// processor's own prefetch does not cross a 4 KiB page of memory, so a page
// too large for the cache would wait at each one. A prefetch never faults,
// even past the page's end.
constexpr std::size_t kPrefetchDistance = 2048;

// A block is first tested as a whole: both probes at some position, or a zero
// byte. Only then are its bits taken.
template <typename Ops>
PairBlock NextPairBlock(const char* bytes, std::size_t pos, std::size_t limit,
                        const Probes& probes) {
  const auto [firstOffset, first, secondOffset, second] = probes;
  std::size_t start = pos;
  for (; start < limit; start += byte_masks::kBlock) {
    const char* block = bytes + (start - pos);
    __builtin_prefetch(block + kPrefetchDistance);
    if (!byte_masks::HasPairOrZero<Ops>(block, firstOffset, first, secondOffset, second)) continue;
    return {start, byte_masks::PairMask<Ops>(block, firstOffset, first, secondOffset, second),
            byte_masks::EqualMask<Ops>(block, '\0')};
  }
  return {start, 0, 0};
}

template <typename Ops>
std::size_t BreakEnds(const char* bytes, std::size_t& pos, std::size_t limit, std::size_t count,
                      std::size_t* ends) {
  std::size_t written = 0;
  const std::size_t from = pos;  // a copy, as the writes to `ends` might change `pos`
  std::size_t start = from;
  for (; start < limit; start += byte_masks::kBlock) {
    const char* block = bytes + (start - from);
    __builtin_prefetch(block + kPrefetchDistance);
    for (std::uint64_t bits = byte_masks::BreakEndOrZeroMask<Ops>(block); bits != 0;
         bits &= bits - 1) {
      const auto at = static_cast<std::size_t>(std::countr_zero(bits));
      ends[written++] = start + at;
      if (written == count || block[at] == '\0') return written;
    }
  }
  pos = start;
  return written;
}

template <typename Ops>
constexpr Kernels kKernelsOf{&NextPairBlock<Ops>, &BreakEnds<Ops>};

}  // namespace updater::scan_kernels
