#include "standings/page_scanner.h"

#include <bit>
#include <cstring>

namespace updater {

namespace {

using byte_masks::kBlock;

// The bits for the first `count` bytes of a block.
std::uint64_t FirstBytes(std::size_t count) {
  return count >= kBlock ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

}  // namespace

PageScanner::PageScanner(std::string_view page) : page_(page), textEnd_(page.size()) {}

const char* PageScanner::PaddedBlockAt(std::size_t pos) {
  padded_.fill('\0');
  if (pos < page_.size()) std::memcpy(padded_.data(), page_.data() + pos, page_.size() - pos);
  return padded_.data();
}

std::size_t PageScanner::BreakEnds(std::size_t pos, std::size_t count, std::size_t* ends) {
  std::size_t written = 0;
  for (;;) {
    const Run run = RunAt(pos);
    written += kernels_.breakEnds(run.bytes, pos, run.limit, count - written, ends + written);
    // The padded copy has zeros after the page.
    if (written > 0 && (ends[written - 1] >= page_.size() || page_[ends[written - 1]] == '\0')) {
      CutAt(ends[written - 1]);
      return written;
    }
    if (written == count) return written;
  }
}

std::size_t PageScanner::BreakStart(std::size_t lineStart, std::size_t breakEnd) const {
  const bool crLf = breakEnd > lineStart && page_[breakEnd] == line_breaks::kLf &&
                    page_[breakEnd - 1] == line_breaks::kCr;
  return crLf ? breakEnd - 1 : breakEnd;
}

// The first break end from `pos` on ends its line, the one before the
// `distance`-th ends the line above the line below, and the `distance`-th
// ends the line below, unless the text ends first.
std::optional<PageScanner::Lines> PageScanner::LineAndLineBelow(std::size_t pos,
                                                                std::size_t distance) {
  std::array<std::size_t, kMaxDistance + 1> ends;
  if (BreakEnds(pos, distance + 1, ends.data()) <= distance) return std::nullopt;
  const std::size_t belowStart = ends[distance - 1] + 1;
  const std::size_t belowEnd = ends[distance];
  const bool endsWithText = belowEnd >= textEnd_;
  // A break at the very end of the text starts no line.
  if (endsWithText && belowEnd == belowStart) return std::nullopt;
  const std::size_t belowBreak = endsWithText ? belowEnd : BreakStart(belowStart, belowEnd);
  return Lines{BreakStart(pos, ends[0]), ends[0] + 1, Slice(belowStart, belowBreak)};
}

// Blocks are tested backwards from `pos`; a break before `floor` can only
// be the one that ends the line before it, so the line start found is never
// below `floor`.
std::size_t PageScanner::LineStart(std::size_t floor, std::size_t pos) {
  while (pos > floor) {
    const std::size_t start = pos >= kBlock ? pos - kBlock : 0;
    const std::uint64_t breaks = byte_masks::BreakMask(BlockAt(start)) & FirstBytes(pos - start);
    if (breaks != 0) return start + static_cast<std::size_t>(std::bit_width(breaks));
    pos = start;
  }
  return floor;
}

// Each break is counted at its last byte; no zero byte lies before a line start.
std::size_t PageScanner::LineNumber(std::size_t lineStart) {
  std::size_t breaks = 0;
  for (std::size_t pos = 0; pos < lineStart; pos += kBlock) {
    const std::uint64_t ends =
        byte_masks::BreakEndOrZeroMask(BlockAt(pos)) & FirstBytes(lineStart - pos);
    breaks += static_cast<std::size_t>(std::popcount(ends));
  }
  return breaks;
}

}  // namespace updater
