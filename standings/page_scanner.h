#pragma once
// Finds texts and walks lines in the page bytes without looking at more of the
// page than it must, 64 bytes at a time. The page's text ends at its first
// zero byte; the zero is found by the same scans, as far as they get.
// A line break is CR LF, a lone LF or a lone CR (so LF CR is two breaks); a
// break at the very end of the text starts no line.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "standings/byte_masks.h"
#include "standings/wide_scan.h"

namespace updater {

// A text to look for, and two of its bytes (by offset, each at most
// byte_masks::kReach) that seldom stand at that distance from each other in a
// page: only where both are found is the whole text compared.
struct SearchText {
  std::string_view text;
  std::size_t firstProbe;
  std::size_t secondProbe;
};

class PageScanner {
 public:
  // The most lines below a line that LineAndLineBelow reaches.
  static constexpr std::size_t kMaxDistance = 15;

  explicit PageScanner(std::string_view page);

  // Every scan below starts at a position with no zero byte before it.

  static constexpr std::size_t kNotFound = std::string_view::npos;

  // Position of the first occurrence of `search` at or after `from` in the
  // text, or kNotFound. (A template, so that the probes' offsets are constants
  // in the block tests. A plain position, as an optional one cost a stall on
  // every call.)
  template <const SearchText& search>
  std::size_t Find(std::size_t from);

  // The line that holds a position, and a line below it.
  struct Lines {
    std::size_t end;        // of the line that holds the position: its first break character
    std::size_t nextStart;  // of the line after it
    std::string_view below;
  };
  // The line that holds `pos`, and the line `distance` (1 to kMaxDistance)
  // lines below it, if the text reaches that far.
  std::optional<Lines> LineAndLineBelow(std::size_t pos, std::size_t distance);

  // Start of the line that holds `pos`, given that `floor` is a line start at or before it.
  std::size_t LineStart(std::size_t floor, std::size_t pos);

  // 0-based number of the line that starts at `lineStart`: the breaks before it.
  std::size_t LineNumber(std::size_t lineStart);

  // The text from `start` up to, not including, `end`.
  std::string_view Slice(std::size_t start, std::size_t end) const {
    return std::string_view(page_.data() + start, end - start);
  }

 private:
  // Blocks before this position are read from the page itself, with the bytes
  // their masks read after them.
  std::size_t DirectEnd() const {
    return page_.size() >= padded_.size() ? page_.size() - padded_.size() + 1 : 0;
  }
  // The 64 bytes from `pos`, and byte_masks::kReach bytes after them, to be
  // read by the masks: the page itself, or near its end a copy with zero bytes
  // after the page. Valid until the next call.
  const char* BlockAt(std::size_t pos) {
    return pos < DirectEnd() ? page_.data() + pos : PaddedBlockAt(pos);
  }
  const char* PaddedBlockAt(std::size_t pos);
  // Ends the text at `zero`, where a scan found a zero byte, unless it ends before.
  void CutAt(std::size_t zero) { textEnd_ = std::min(textEnd_, zero); }
  // The first occurrence of `search` at a position of the block at `pos`, where
  // `pairs` has its probes' matches and `zeros` its zero bytes, which cut the
  // text; or kNotFound.
  template <const SearchText& search>
  std::size_t FindInBlock(std::size_t pos, std::uint64_t pairs, std::uint64_t zeros);
  // Writes the positions of the first `count` break ends from `pos` on to
  // `ends`, or of as many as there are up to the zero byte that ends the text,
  // and that zero's last. Returns how many were written.
  std::size_t BreakEnds(std::size_t pos, std::size_t count, std::size_t* ends);
  // The end of a line whose break ends at `breakEnd`: its first break character.
  std::size_t BreakStart(std::size_t lineStart, std::size_t breakEnd) const;

  std::string_view page_;
  const bool wide_ = wide_scan::Available();
  std::size_t textEnd_;  // the page's size until a zero byte is found
  std::array<char, byte_masks::kBlock + byte_masks::kReach> padded_;
};

// Blocks are tested whole for both probes at some position, or a zero byte;
// the text is compared only where both probes match. The wide loop takes the
// blocks it can read from the page, the narrow one the rest.
template <const SearchText& search>
std::size_t PageScanner::Find(std::size_t from) {
  static_assert(search.firstProbe <= byte_masks::kReach &&
                search.secondProbe <= byte_masks::kReach);
  constexpr wide_scan::Probes probes{search.firstProbe, search.text[search.firstProbe],
                                     search.secondProbe, search.text[search.secondProbe]};
  std::size_t pos = from;
  while (wide_) {
    const std::size_t limit = std::min(textEnd_, DirectEnd());
    const wide_scan::PairBlock block = wide_scan::NextPairBlock(page_.data(), pos, limit, probes);
    pos = block.pos;
    if (pos >= limit) break;
    if (const std::size_t at = FindInBlock<search>(pos, block.pairs, block.zeros); at != kNotFound)
      return at;
    pos += byte_masks::kBlock;
  }
  for (; pos < textEnd_; pos += byte_masks::kBlock) {
    const char* block = BlockAt(pos);
    if (!byte_masks::HasPairOrZero(block, probes.firstOffset, probes.first, probes.secondOffset,
                                   probes.second))
      continue;
    const std::uint64_t pairs = byte_masks::PairMask(block, probes.firstOffset, probes.first,
                                                     probes.secondOffset, probes.second);
    // A zero byte in the block cuts the text there, which ends the loop.
    if (const std::size_t at = FindInBlock<search>(pos, pairs, byte_masks::EqualMask(block, '\0'));
        at != kNotFound)
      return at;
  }
  return kNotFound;
}

// The text's size is a constant here, so comparing it takes no call.
template <const SearchText& search>
std::size_t PageScanner::FindInBlock(std::size_t pos, std::uint64_t pairs, std::uint64_t zeros) {
  if (zeros != 0) CutAt(pos + static_cast<std::size_t>(std::countr_zero(zeros)));
  for (; pairs != 0; pairs &= pairs - 1) {
    const std::size_t at = pos + static_cast<std::size_t>(std::countr_zero(pairs));
    if (at + search.text.size() > textEnd_) return kNotFound;
    if (std::memcmp(page_.data() + at, search.text.data(), search.text.size()) == 0) return at;
  }
  return kNotFound;
}

}  // namespace updater
