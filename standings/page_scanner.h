#pragma once
// Finds texts and walks lines in the page bytes without looking at more of the
// page than it must, 64 bytes at a time. The page's text ends at its first
// zero byte; the zero is found by the same scans, as far as they get. Lines
// break as text/line_breaks.h says; a break at the very end of the text starts no
// line.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "standings/byte_masks.h"
#include "standings/scan_kernels.h"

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
  // text, or kNotFound.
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
  const char* BlockAt(std::size_t pos) { return RunAt(pos).bytes; }
  const char* PaddedBlockAt(std::size_t pos);
  // The blocks from `pos` on that a kernel reads in one call: those of the
  // page itself before DirectEnd(), else the one padded copy. They start
  // before `limit`.
  struct Run {
    const char* bytes;
    std::size_t limit;
  };
  Run RunAt(std::size_t pos) {
    if (pos < DirectEnd()) return {page_.data() + pos, DirectEnd()};
    return {PaddedBlockAt(pos), pos + 1};
  }
  // The first block from `pos` on, before the text's end, that has pairs of
  // `probes` or zeros, or the block after the run read where it has none.
  scan_kernels::PairBlock NextPairBlock(std::size_t pos, const scan_kernels::Probes& probes) {
    const Run run = RunAt(pos);
    return kernels_.nextPairBlock(run.bytes, pos, std::min(run.limit, textEnd_), probes);
  }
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
  const scan_kernels::Kernels& kernels_ = scan_kernels::Current();
  std::size_t textEnd_;  // the page's size until a zero byte is found
  std::array<char, byte_masks::kBlock + byte_masks::kReach> padded_;
};

// Only the blocks that have both probes at some position, or a zero byte,
// are looked at more closely.
template <const SearchText& search>
std::size_t PageScanner::Find(std::size_t from) {
  static_assert(search.firstProbe <= byte_masks::kReach &&
                search.secondProbe <= byte_masks::kReach);
  constexpr scan_kernels::Probes probes{search.firstProbe, search.text[search.firstProbe],
                                        search.secondProbe, search.text[search.secondProbe]};
  for (std::size_t pos = from; pos < textEnd_;) {
    const scan_kernels::PairBlock block = NextPairBlock(pos, probes);
    pos = block.pos;
    if (block.pairs == 0 && block.zeros == 0) continue;  // the run ended before `pos`
    if (const std::size_t at = FindInBlock<search>(pos, block.pairs, block.zeros); at != kNotFound)
      return at;
    pos += byte_masks::kBlock;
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
