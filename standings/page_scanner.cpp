#include "standings/page_scanner.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "standings/byte_masks.h"

namespace updater {

namespace {

using byte_masks::BreakEndOrZeroMask;
using byte_masks::BreakMask;
using byte_masks::BreakOrZeroMask;
using byte_masks::EqualMask;
using byte_masks::HasPairOrZero;
using byte_masks::HasZero;
using byte_masks::kBlock;
using byte_masks::PairMask;

}  // namespace

PageScanner::PageScanner(std::string_view page) : page_(page), textEnd_(page.size()) {}

bool PageScanner::IsBreak(std::size_t pos) const {
  return page_[pos] == '\n' || page_[pos] == '\r';
}

std::size_t PageScanner::CutAt(std::size_t zero) {
  textEnd_ = zero;
  zeroFound_ = true;
  return zero;
}

std::uint64_t PageScanner::ZeroMask(const char* block) const {
  return !zeroFound_ && HasZero(block) ? EqualMask(block, '\0') : 0;
}

bool PageScanner::AtTextEnd(std::size_t pos) {
  if (pos >= textEnd_) return true;
  if (page_[pos] != '\0') return false;
  CutAt(pos);
  return true;
}

// A block tests the two probe bytes of every position in it, and whether any
// of its bytes is the zero that ends the text; the rest of the text is
// compared only where both probes match.
std::optional<std::size_t> PageScanner::Find(const SearchText& search, std::size_t from) {
  const std::size_t probeReach = std::max(search.firstProbe, search.secondProbe) + kBlock;
  const char first = search.text[search.firstProbe];
  const char second = search.text[search.secondProbe];
  std::size_t pos = from;
  for (; pos + probeReach <= textEnd_; pos += kBlock) {
    const char* block = page_.data() + pos;
    if (!HasPairOrZero(block, search.firstProbe, first, search.secondProbe, second)) continue;
    const std::uint64_t zeros = ZeroMask(block);
    if (zeros != 0) CutAt(pos + static_cast<std::size_t>(std::countr_zero(zeros)));
    for (std::uint64_t candidates =
             PairMask(block, search.firstProbe, first, search.secondProbe, second);
         candidates != 0; candidates &= candidates - 1) {
      const std::size_t at = pos + static_cast<std::size_t>(std::countr_zero(candidates));
      if (at + search.text.size() > textEnd_) return std::nullopt;
      if (std::memcmp(page_.data() + at, search.text.data(), search.text.size()) == 0) return at;
    }
    if (zeros != 0) return std::nullopt;
  }
  return FindInTail(search, pos);
}

void PageScanner::CheckZeroBefore(std::size_t from, std::size_t end) {
  if (zeroFound_ || from >= end) return;
  if (const void* zero = std::memchr(page_.data() + from, '\0', end - from))
    CutAt(static_cast<std::size_t>(static_cast<const char*>(zero) - page_.data()));
}

// The last bytes, too few for a block with its probes.
std::optional<std::size_t> PageScanner::FindInTail(const SearchText& search, std::size_t from) {
  CheckZeroBefore(from, textEnd_);
  const std::string_view tail = Slice(std::min(from, textEnd_), textEnd_);
  const std::size_t at = tail.find(search.text);
  if (at == std::string_view::npos) return std::nullopt;
  return from + at;
}

std::size_t PageScanner::LineEnd(std::size_t pos) {
  for (; pos + kBlock <= textEnd_; pos += kBlock) {
    const char* block = page_.data() + pos;
    if (const std::uint64_t ends = BreakOrZeroMask(block)) {
      const std::size_t end = pos + static_cast<std::size_t>(std::countr_zero(ends));
      return page_[end] == '\0' ? CutAt(end) : end;
    }
  }
  for (; pos < textEnd_; ++pos) {
    if (IsBreak(pos)) return pos;
    if (page_[pos] == '\0') return CutAt(pos);
  }
  return pos;
}

std::optional<std::size_t> PageScanner::NextLineStart(std::size_t lineEnd) {
  if (lineEnd >= textEnd_) return std::nullopt;
  const bool crLf = page_[lineEnd] == '\r' && LineFeedAt(lineEnd + 1);
  return LineStartAfter(lineEnd + (crLf ? 1 : 0));
}

std::optional<std::string_view> PageScanner::LineBelow(std::size_t lineEnd, std::size_t distance) {
  const std::optional<std::size_t> start = LineStartBelow(lineEnd, distance);
  if (!start) return std::nullopt;
  return Slice(*start, LineEnd(*start));
}

// The breaks are counted a block at a time; the line starts after the last
// byte of the `distance`-th break from `lineEnd` on.
std::optional<std::size_t> PageScanner::LineStartBelow(std::size_t lineEnd, std::size_t distance) {
  std::size_t pos = lineEnd;
  for (; pos + kBlock < textEnd_; pos += kBlock) {
    for (std::uint64_t ends = BreakEndOrZeroMask(page_.data() + pos); ends != 0; ends &= ends - 1) {
      const std::size_t end = pos + static_cast<std::size_t>(std::countr_zero(ends));
      if (page_[end] == '\0') {
        CutAt(end);
        return std::nullopt;
      }
      if (--distance == 0) return LineStartAfter(end);
    }
  }
  for (; pos < textEnd_; ++pos) {
    if (AtTextEnd(pos)) return std::nullopt;
    if (IsBreakEnd(pos) && --distance == 0) return LineStartAfter(pos);
  }
  return std::nullopt;
}

std::optional<std::size_t> PageScanner::LineStartAfter(std::size_t breakEnd) {
  if (AtTextEnd(breakEnd + 1)) return std::nullopt;
  return breakEnd + 1;
}

bool PageScanner::LineFeedAt(std::size_t pos) const { return pos < textEnd_ && page_[pos] == '\n'; }

bool PageScanner::IsBreakEnd(std::size_t pos) const {
  return page_[pos] == '\n' || (page_[pos] == '\r' && !LineFeedAt(pos + 1));
}

std::size_t PageScanner::LineStart(std::size_t floor, std::size_t pos) const {
  for (; pos >= floor + kBlock; pos -= kBlock) {
    if (const std::uint64_t breaks = BreakMask(page_.data() + pos - kBlock))
      return pos - kBlock + static_cast<std::size_t>(std::bit_width(breaks));
  }
  while (pos > floor && !IsBreak(pos - 1)) --pos;
  return pos;
}

// Each break is counted at its last byte. The byte after the counted range is
// within the text, as a line starts there.
std::size_t PageScanner::LineNumber(std::size_t lineStart) const {
  std::size_t breaks = 0;
  std::size_t pos = 0;
  // No zero byte lies before a line start.
  for (; pos + kBlock <= lineStart; pos += kBlock)
    breaks += static_cast<std::size_t>(std::popcount(BreakEndOrZeroMask(page_.data() + pos)));
  for (; pos < lineStart; ++pos) breaks += IsBreakEnd(pos) ? 1 : 0;
  return breaks;
}

}  // namespace updater
