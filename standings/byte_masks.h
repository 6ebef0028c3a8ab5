#pragma once
// Which bytes of a 64-byte block equal a given byte, as one bit per byte (bit
// i for block[i]). With SSE2 (every x86-64) or NEON (arm64) sixteen bytes are
// compared at once; elsewhere, or when UPDATER_PLAIN_BYTE_SCAN is defined, a
// plain loop gives the same bits.

#include <cstddef>
#include <cstdint>

#if !defined(UPDATER_PLAIN_BYTE_SCAN) && defined(__SSE2__)
#define UPDATER_BYTE_SCAN_SSE2 1
#include <emmintrin.h>
#elif !defined(UPDATER_PLAIN_BYTE_SCAN) && defined(__aarch64__) && defined(__ARM_NEON)
#define UPDATER_BYTE_SCAN_NEON 1
#include <arm_neon.h>
#endif

namespace updater::byte_masks {

constexpr std::size_t kBlock = 64;

#if defined(UPDATER_BYTE_SCAN_SSE2)

inline std::uint64_t Mask16(const char* bytes, char byte) {
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  return static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(byte))));
}

inline std::uint64_t EqualMask(const char* block, char byte) {
  return Mask16(block, byte) | Mask16(block + 16, byte) << 16 | Mask16(block + 32, byte) << 32 |
         Mask16(block + 48, byte) << 48;
}

#elif defined(UPDATER_BYTE_SCAN_NEON)

// Sixteen compare results (0xFF or 0) as four bits each, by narrowing shifts.
inline std::uint64_t Nibbles16(const char* bytes, char byte) {
  const uint8x16_t chunk = vld1q_u8(reinterpret_cast<const std::uint8_t*>(bytes));
  const uint8x16_t equal = vceqq_u8(chunk, vdupq_n_u8(static_cast<std::uint8_t>(byte)));
  return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(equal), 4)), 0);
}

// Keeps one bit of each nibble and packs the sixteen bits together.
inline std::uint64_t Mask16(const char* bytes, char byte) {
  std::uint64_t bits = Nibbles16(bytes, byte) & 0x1111111111111111ULL;
  bits = (bits | bits >> 3) & 0x0303030303030303ULL;
  bits = (bits | bits >> 6) & 0x000F000F000F000FULL;
  bits = (bits | bits >> 12) & 0x000000FF000000FFULL;
  return (bits | bits >> 24) & 0xFFFF;
}

inline std::uint64_t EqualMask(const char* block, char byte) {
  return Mask16(block, byte) | Mask16(block + 16, byte) << 16 | Mask16(block + 32, byte) << 32 |
         Mask16(block + 48, byte) << 48;
}

#else

inline std::uint64_t EqualMask(const char* block, char byte) {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    mask |= static_cast<std::uint64_t>(block[i] == byte) << i;
  }
  return mask;
}

#endif

}  // namespace updater::byte_masks
