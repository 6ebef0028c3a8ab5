#pragma once
// The operations on a chunk of page bytes that the scans are written with, one
// set for each target: 16 bytes with SSE2 (every x86-64) or NEON (arm64), 32
// with AVX2 (x86-64, for processors that have it), and 16 with plain loops
// anywhere. A compare gives each byte of a chunk all bits set or none (1 or 0
// in the plain loops); Bits packs the results into one bit per byte (bit i for
// byte i). UPDATER_PLAIN_BYTE_SCAN leaves only the plain loops.
//
// Nothing here is a template over the operations, so that the AVX2 kernels
// include this header outside their target region (scan_kernels_avx2.cpp).

#include <cstddef>
#include <cstdint>

#if !defined(UPDATER_PLAIN_BYTE_SCAN) && defined(__SSE2__)
#define UPDATER_BYTE_SCAN_SSE2 1
#include <emmintrin.h>
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define UPDATER_BYTE_SCAN_AVX2 1
#include <immintrin.h>
#endif
#elif !defined(UPDATER_PLAIN_BYTE_SCAN) && defined(__aarch64__) && defined(__ARM_NEON)
#define UPDATER_BYTE_SCAN_NEON 1
#include <arm_neon.h>
#endif

namespace updater::byte_masks {

struct PlainOps {
  // Sixteen bytes, or their compare results, one per element.
  struct Chunk {
    std::uint8_t bytes[16];
  };
  static constexpr std::size_t kBytes = 16;

  static Chunk Load(const char* bytes) {
    Chunk chunk;
    for (std::size_t i = 0; i < kBytes; ++i) chunk.bytes[i] = static_cast<std::uint8_t>(bytes[i]);
    return chunk;
  }
  template <typename Combine>
  static Chunk Each(Chunk a, Chunk b, Combine combine) {
    for (std::size_t i = 0; i < kBytes; ++i) a.bytes[i] = combine(a.bytes[i], b.bytes[i]);
    return a;
  }
  static Chunk Equal(Chunk chunk, char byte) {
    for (std::uint8_t& b : chunk.bytes) b = b == static_cast<std::uint8_t>(byte);
    return chunk;
  }
  static Chunk Either(Chunk a, Chunk b) {
    return Each(a, b, [](int x, int y) { return x | y; });
  }
  static Chunk Both(Chunk a, Chunk b) {
    return Each(a, b, [](int x, int y) { return x & y; });
  }
  static Chunk Except(Chunk a, Chunk b) {
    return Each(a, b, [](int x, int y) { return x & ~y; });
  }
  static Chunk Lowest(Chunk a, Chunk b) {
    return Each(a, b, [](int x, int y) { return x < y ? x : y; });
  }
  static std::uint64_t Bits(Chunk equal) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < kBytes; ++i)
      bits |= static_cast<std::uint64_t>(equal.bytes[i] != 0) << i;
    return bits;
  }
  static bool Any(Chunk equal) { return Bits(equal) != 0; }
};

#if defined(UPDATER_BYTE_SCAN_SSE2)

struct Sse2Ops {
  using Chunk = __m128i;
  static constexpr std::size_t kBytes = 16;

  static Chunk Load(const char* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  }
  static Chunk Equal(Chunk chunk, char byte) { return _mm_cmpeq_epi8(chunk, _mm_set1_epi8(byte)); }
  static Chunk Either(Chunk a, Chunk b) { return _mm_or_si128(a, b); }
  static Chunk Both(Chunk a, Chunk b) { return _mm_and_si128(a, b); }
  static Chunk Except(Chunk a, Chunk b) { return _mm_andnot_si128(b, a); }
  static Chunk Lowest(Chunk a, Chunk b) { return _mm_min_epu8(a, b); }
  static std::uint64_t Bits(Chunk equal) {
    return static_cast<std::uint16_t>(_mm_movemask_epi8(equal));
  }
  static bool Any(Chunk equal) { return _mm_movemask_epi8(equal) != 0; }
};
using NativeOps = Sse2Ops;

#elif defined(UPDATER_BYTE_SCAN_NEON)

struct NeonOps {
  using Chunk = uint8x16_t;
  static constexpr std::size_t kBytes = 16;

  static Chunk Load(const char* bytes) {
    return vld1q_u8(reinterpret_cast<const std::uint8_t*>(bytes));
  }
  static Chunk Equal(Chunk chunk, char byte) {
    return vceqq_u8(chunk, vdupq_n_u8(static_cast<std::uint8_t>(byte)));
  }
  static Chunk Either(Chunk a, Chunk b) { return vorrq_u8(a, b); }
  static Chunk Both(Chunk a, Chunk b) { return vandq_u8(a, b); }
  static Chunk Except(Chunk a, Chunk b) { return vbicq_u8(a, b); }
  static Chunk Lowest(Chunk a, Chunk b) { return vminq_u8(a, b); }
  // Sixteen compare results: narrowing shifts give four bits each, of which
  // one per byte is kept and the sixteen are packed together.
  static std::uint64_t Bits(Chunk equal) {
    std::uint64_t bits =
        vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(equal), 4)), 0) &
        0x1111111111111111ULL;
    bits = (bits | bits >> 3) & 0x0303030303030303ULL;
    bits = (bits | bits >> 6) & 0x000F000F000F000FULL;
    bits = (bits | bits >> 12) & 0x000000FF000000FFULL;
    return (bits | bits >> 24) & 0xFFFF;
  }
  static bool Any(Chunk equal) { return vmaxvq_u8(equal) != 0; }
};
using NativeOps = NeonOps;

#else

using NativeOps = PlainOps;

#endif

#if defined(UPDATER_BYTE_SCAN_AVX2)

// Called only where the processor has AVX2, from code compiled for it.
struct Avx2Ops {
  using Chunk = __m256i;
  static constexpr std::size_t kBytes = 32;

  [[gnu::target("avx2")]] static Chunk Load(const char* bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  }
  [[gnu::target("avx2")]] static Chunk Equal(Chunk chunk, char byte) {
    return _mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(byte));
  }
  [[gnu::target("avx2")]] static Chunk Either(Chunk a, Chunk b) { return _mm256_or_si256(a, b); }
  [[gnu::target("avx2")]] static Chunk Both(Chunk a, Chunk b) { return _mm256_and_si256(a, b); }
  [[gnu::target("avx2")]] static Chunk Except(Chunk a, Chunk b) {
    return _mm256_andnot_si256(b, a);
  }
  [[gnu::target("avx2")]] static Chunk Lowest(Chunk a, Chunk b) { return _mm256_min_epu8(a, b); }
  [[gnu::target("avx2")]] static std::uint64_t Bits(Chunk equal) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(equal));
  }
  [[gnu::target("avx2")]] static bool Any(Chunk equal) { return !_mm256_testz_si256(equal, equal); }
};

#endif

// The operations of the build's own target, for the code that is not chosen at run time.
using Chunk = NativeOps::Chunk;
inline Chunk Load(const char* bytes) { return NativeOps::Load(bytes); }
inline Chunk Equal(Chunk chunk, char byte) { return NativeOps::Equal(chunk, byte); }
inline Chunk Either(Chunk a, Chunk b) { return NativeOps::Either(a, b); }
inline Chunk Both(Chunk a, Chunk b) { return NativeOps::Both(a, b); }
inline Chunk Except(Chunk a, Chunk b) { return NativeOps::Except(a, b); }
inline Chunk Lowest(Chunk a, Chunk b) { return NativeOps::Lowest(a, b); }
inline std::uint64_t Bits(Chunk equal) { return NativeOps::Bits(equal); }
inline bool Any(Chunk equal) { return NativeOps::Any(equal); }

}  // namespace updater::byte_masks
