#pragma once
// Which bytes of a 64-byte block are the ones looked for, as one bit per byte
// (bit i for block[i]), with the chunk operations `Ops` of one target
// (chunk_ops.h); by default those of the build's own. (No lambdas here: a
// lambda would not take on the target that scan_kernels_avx2.cpp compiles
// these templates for.)

#include <cstddef>
#include <cstdint>

#include "standings/chunk_ops.h"
#include "text/line_breaks.h"

namespace updater::byte_masks {

constexpr std::size_t kBlock = 64;
// How far past a block's end its masks may read: the byte after it, and the
// probe bytes of a text looked for (at offsets up to kReach).
constexpr std::size_t kReach = 16;

// The compare results of the chunk at `at`, one function for each mask below.

template <typename Ops>
typename Ops::Chunk EqualAt(const char* at, char byte) {
  return Ops::Equal(Ops::Load(at), byte);
}

// `first` at `firstOffset` and `second` at `secondOffset`.
template <typename Ops>
typename Ops::Chunk PairsAt(const char* at, std::size_t firstOffset, char first,
                            std::size_t secondOffset, char second) {
  return Ops::Both(Ops::Equal(Ops::Load(at + firstOffset), first),
                   Ops::Equal(Ops::Load(at + secondOffset), second));
}

template <typename Ops>
typename Ops::Chunk BreakBytesAt(const char* at) {
  const typename Ops::Chunk chunk = Ops::Load(at);
  return Ops::Either(Ops::Equal(chunk, line_breaks::kLf), Ops::Equal(chunk, line_breaks::kCr));
}

// The bytes that line_breaks::EndsBreak holds for, and zeros; the byte after
// the chunk is read.
template <typename Ops>
typename Ops::Chunk BreakEndsOrZerosAt(const char* at) {
  const typename Ops::Chunk chunk = Ops::Load(at);
  const typename Ops::Chunk loneCr = Ops::Except(Ops::Equal(chunk, line_breaks::kCr),
                                                 Ops::Equal(Ops::Load(at + 1), line_breaks::kLf));
  return Ops::Either(Ops::Either(Ops::Equal(chunk, line_breaks::kLf), loneCr),
                     Ops::Equal(chunk, '\0'));
}

// The bits of `chunkAt` for each chunk of the block, joined.
template <typename Ops, auto chunkAt, typename... Arguments>
std::uint64_t BlockMask(const char* block, Arguments... arguments) {
  std::uint64_t bits = 0;
  for (std::size_t at = 0; at < kBlock; at += Ops::kBytes)
    bits |= Ops::Bits(chunkAt(block + at, arguments...)) << at;
  return bits;
}

template <typename Ops = NativeOps>
std::uint64_t EqualMask(const char* block, char byte) {
  return BlockMask<Ops, EqualAt<Ops>>(block, byte);
}

// Bit i set where block[i + firstOffset] is `first` and block[i + secondOffset] is `second`.
template <typename Ops = NativeOps>
std::uint64_t PairMask(const char* block, std::size_t firstOffset, char first,
                       std::size_t secondOffset, char second) {
  return BlockMask<Ops, PairsAt<Ops>>(block, firstOffset, first, secondOffset, second);
}

// Bit i set for each byte of a line break.
template <typename Ops = NativeOps>
std::uint64_t BreakMask(const char* block) {
  return BlockMask<Ops, BreakBytesAt<Ops>>(block);
}

// Bit i set for each byte that ends a line break, and each zero. The byte
// after the block, block[kBlock], is read.
template <typename Ops = NativeOps>
std::uint64_t BreakEndOrZeroMask(const char* block) {
  return BlockMask<Ops, BreakEndsOrZerosAt<Ops>>(block);
}

// Whether PairMask has a bit set for the block, or any of its 64 bytes is
// zero: the quick test of a block, which nearly always fails.
template <typename Ops = NativeOps>
bool HasPairOrZero(const char* block, std::size_t firstOffset, char first, std::size_t secondOffset,
                   char second) {
  typename Ops::Chunk pairs = PairsAt<Ops>(block, firstOffset, first, secondOffset, second);
  typename Ops::Chunk lowest = Ops::Load(block);
  for (std::size_t at = Ops::kBytes; at < kBlock; at += Ops::kBytes) {
    pairs = Ops::Either(pairs, PairsAt<Ops>(block + at, firstOffset, first, secondOffset, second));
    lowest = Ops::Lowest(lowest, Ops::Load(block + at));
  }
  return Ops::Any(Ops::Either(pairs, Ops::Equal(lowest, '\0')));
}

}  // namespace updater::byte_masks
