#include "standings/wide_scan.h"

#if defined(UPDATER_WIDE_BYTE_SCAN)

#include <immintrin.h>

namespace updater::wide_scan {

namespace {

constexpr std::size_t kBlock = 64;

// How far ahead of a block the loops ask for the page's bytes: the
// processor's own prefetch does not cross a 4 KiB page of memory, so a page
// too large for the cache would wait at each one. A prefetch never faults,
// even past the page's end.
constexpr std::size_t kPrefetchDistance = 2048;

[[gnu::target("avx2")]] inline __m256i Load(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

[[gnu::target("avx2")]] inline __m256i Equal(__m256i bytes, char byte) {
  return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(byte));
}

// The bits of a block's two compare results, one per byte.
[[gnu::target("avx2")]] inline std::uint64_t Bits(__m256i low, __m256i high) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

[[gnu::target("avx2")]] inline bool Any(__m256i equal) { return !_mm256_testz_si256(equal, equal); }

[[gnu::target("avx2")]] inline __m256i PairsAt(const char* at, const Probes& probes) {
  return _mm256_and_si256(Equal(Load(at + probes.firstOffset), probes.first),
                          Equal(Load(at + probes.secondOffset), probes.second));
}

// The break ends and zero bytes of 32 bytes; the byte after them is read.
[[gnu::target("avx2")]] inline __m256i BreakEndsOrZeros(const char* at) {
  const __m256i bytes = Load(at);
  const __m256i returns = Equal(bytes, '\r');
  const __m256i crBeforeLf = _mm256_and_si256(returns, Equal(Load(at + 1), '\n'));
  const __m256i breaks = _mm256_or_si256(Equal(bytes, '\n'), returns);
  return _mm256_or_si256(_mm256_andnot_si256(crBeforeLf, breaks), Equal(bytes, '\0'));
}

}  // namespace

bool Available() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

// A block is first tested as a whole: both probes at some position, or the
// lowest byte zero. Only then are its bits taken.
[[gnu::target("avx2")]] PairBlock NextPairBlock(const char* bytes, std::size_t pos,
                                                std::size_t limit, const Probes& probes) {
  for (; pos < limit; pos += kBlock) {
    const char* block = bytes + pos;
    __builtin_prefetch(block + kPrefetchDistance);
    const __m256i low = PairsAt(block, probes);
    const __m256i high = PairsAt(block + 32, probes);
    const __m256i lowest = _mm256_min_epu8(Load(block), Load(block + 32));
    if (!Any(_mm256_or_si256(_mm256_or_si256(low, high), Equal(lowest, '\0')))) continue;
    const __m256i zero = _mm256_setzero_si256();
    return {pos, Bits(low, high),
            Bits(_mm256_cmpeq_epi8(Load(block), zero), _mm256_cmpeq_epi8(Load(block + 32), zero))};
  }
  return {pos, 0, 0};
}

[[gnu::target("avx2")]] std::size_t BreakEnds(const char* bytes, std::size_t& pos,
                                              std::size_t limit, std::size_t count,
                                              std::size_t* ends) {
  std::size_t written = 0;
  std::size_t start = pos;  // a copy, as the writes to `ends` might change `pos`
  for (; start < limit; start += kBlock) {
    const char* block = bytes + start;
    __builtin_prefetch(block + kPrefetchDistance);
    for (std::uint64_t bits = Bits(BreakEndsOrZeros(block), BreakEndsOrZeros(block + 32));
         bits != 0; bits &= bits - 1) {
      const auto at = static_cast<std::size_t>(__builtin_ctzll(bits));
      ends[written++] = start + at;
      if (written == count || block[at] == '\0') return written;
    }
  }
  pos = start;
  return written;
}

}  // namespace updater::wide_scan

#endif
