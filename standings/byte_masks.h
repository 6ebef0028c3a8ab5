#pragma once
// Which bytes of a 64-byte block are the ones looked for, as one bit per byte
// (bit i for block[i]). With SSE2 (every x86-64) or NEON (arm64) sixteen bytes are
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
// How far past a block's end its masks may read: the byte after it, and the
// probe bytes of a text looked for (at offsets up to kReach).
constexpr std::size_t kReach = 16;

#if defined(UPDATER_BYTE_SCAN_SSE2)

using Chunk = __m128i;

inline Chunk Load(const char* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}
inline Chunk Equal(Chunk chunk, char byte) { return _mm_cmpeq_epi8(chunk, _mm_set1_epi8(byte)); }
inline Chunk Either(Chunk a, Chunk b) { return _mm_or_si128(a, b); }
inline Chunk Both(Chunk a, Chunk b) { return _mm_and_si128(a, b); }
inline std::uint64_t Bits(Chunk equal) {
  return static_cast<std::uint16_t>(_mm_movemask_epi8(equal));
}
inline Chunk Except(Chunk a, Chunk b) { return _mm_andnot_si128(b, a); }
inline Chunk Lowest(Chunk a, Chunk b) { return _mm_min_epu8(a, b); }
inline bool Any(Chunk equal) { return _mm_movemask_epi8(equal) != 0; }

#elif defined(UPDATER_BYTE_SCAN_NEON)

using Chunk = uint8x16_t;

inline Chunk Load(const char* bytes) {
  return vld1q_u8(reinterpret_cast<const std::uint8_t*>(bytes));
}
inline Chunk Equal(Chunk chunk, char byte) {
  return vceqq_u8(chunk, vdupq_n_u8(static_cast<std::uint8_t>(byte)));
}
inline Chunk Either(Chunk a, Chunk b) { return vorrq_u8(a, b); }
inline Chunk Both(Chunk a, Chunk b) { return vandq_u8(a, b); }
// Sixteen compare results (0xFF or 0): narrowing shifts give four bits each,
// of which one per byte is kept and the sixteen are packed together.
inline std::uint64_t Bits(Chunk equal) {
  std::uint64_t bits =
      vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(equal), 4)), 0) &
      0x1111111111111111ULL;
  bits = (bits | bits >> 3) & 0x0303030303030303ULL;
  bits = (bits | bits >> 6) & 0x000F000F000F000FULL;
  bits = (bits | bits >> 12) & 0x000000FF000000FFULL;
  return (bits | bits >> 24) & 0xFFFF;
}
inline Chunk Except(Chunk a, Chunk b) { return vbicq_u8(a, b); }
inline Chunk Lowest(Chunk a, Chunk b) { return vminq_u8(a, b); }
inline bool Any(Chunk equal) { return vmaxvq_u8(equal) != 0; }

#else

// Sixteen bytes, or their compare results (1 or 0), one per element.
struct Chunk {
  std::uint8_t bytes[16];
};

inline Chunk Load(const char* bytes) {
  Chunk chunk;
  for (int i = 0; i < 16; ++i) chunk.bytes[i] = static_cast<std::uint8_t>(bytes[i]);
  return chunk;
}
template <typename Combine>
Chunk Each(Chunk a, Chunk b, Combine combine) {
  for (int i = 0; i < 16; ++i) a.bytes[i] = combine(a.bytes[i], b.bytes[i]);
  return a;
}
inline Chunk Equal(Chunk chunk, char byte) {
  for (std::uint8_t& b : chunk.bytes) b = b == static_cast<std::uint8_t>(byte);
  return chunk;
}
inline Chunk Either(Chunk a, Chunk b) {
  return Each(a, b, [](int x, int y) { return x | y; });
}
inline Chunk Both(Chunk a, Chunk b) {
  return Each(a, b, [](int x, int y) { return x & y; });
}
inline std::uint64_t Bits(Chunk equal) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) bits |= static_cast<std::uint64_t>(equal.bytes[i] != 0) << i;
  return bits;
}
inline Chunk Except(Chunk a, Chunk b) {
  return Each(a, b, [](int x, int y) { return x & ~y; });
}
inline Chunk Lowest(Chunk a, Chunk b) {
  return Each(a, b, [](int x, int y) { return x < y ? x : y; });
}
inline bool Any(Chunk equal) { return Bits(equal) != 0; }

#endif

// Whether any of the 64 bytes at `block` is zero.
inline bool HasZero(const char* block) {
  const Chunk low = Lowest(Load(block), Load(block + 16));
  const Chunk high = Lowest(Load(block + 32), Load(block + 48));
  return Any(Equal(Lowest(low, high), '\0'));
}

// Whether PairMask has a bit set for the block, or any of its 64 bytes is
// zero: the quick test of a block, which nearly always fails.
inline bool HasPairOrZero(const char* block, std::size_t firstOffset, char first,
                          std::size_t secondOffset, char second) {
  const auto pairAt = [=](std::size_t at) {
    return Both(Equal(Load(block + at + firstOffset), first),
                Equal(Load(block + at + secondOffset), second));
  };
  Chunk pairs = pairAt(0);
  Chunk lowest = Load(block);
  for (std::size_t at = 16; at < kBlock; at += 16) {
    pairs = Either(pairs, pairAt(at));
    lowest = Lowest(lowest, Load(block + at));
  }
  return Any(Either(pairs, Equal(lowest, '\0')));
}

// The sixteen-bit masks of a block's four chunks, joined; `chunkMask` gives
// the compare result of the chunk at the given address.
template <typename ChunkMask>
std::uint64_t BlockMask(const char* block, ChunkMask chunkMask) {
  return Bits(chunkMask(block)) | Bits(chunkMask(block + 16)) << 16 |
         Bits(chunkMask(block + 32)) << 32 | Bits(chunkMask(block + 48)) << 48;
}

inline std::uint64_t EqualMask(const char* block, char byte) {
  return BlockMask(block, [byte](const char* at) { return Equal(Load(at), byte); });
}

inline std::uint64_t BreakMask(const char* block) {
  return BlockMask(block, [](const char* at) {
    const Chunk chunk = Load(at);
    return Either(Equal(chunk, '\n'), Equal(chunk, '\r'));
  });
}

// Bit i set for each line break's last byte (an LF, or a CR that no LF
// follows) and each zero. The byte after the block, block[kBlock], is read.
inline std::uint64_t BreakEndOrZeroMask(const char* block) {
  return BlockMask(block, [](const char* at) {
    const Chunk chunk = Load(at);
    const Chunk crBeforeLf = Both(Equal(chunk, '\r'), Equal(Load(at + 1), '\n'));
    const Chunk breaks = Either(Equal(chunk, '\n'), Equal(chunk, '\r'));
    return Either(Except(breaks, crBeforeLf), Equal(chunk, '\0'));
  });
}

// Bit i set where block[i + firstOffset] is `first` and block[i + secondOffset] is `second`.
inline std::uint64_t PairMask(const char* block, std::size_t firstOffset, char first,
                              std::size_t secondOffset, char second) {
  return BlockMask(block, [=](const char* at) {
    return Both(Equal(Load(at + firstOffset), first), Equal(Load(at + secondOffset), second));
  });
}

}  // namespace updater::byte_masks
