#include "standings/page_scanner.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "standings/byte_masks.h"

namespace updater {

namespace {

using byte_masks::EqualMask;
using byte_masks::kBlock;

std::uint64_t BreakMask(const char* block) {
  return EqualMask(block, '\n') | EqualMask(block, '\r');
}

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
    const std::uint64_t zeros = zeroFound_ ? 0 : EqualMask(block, '\0');
    std::uint64_t candidates =
        EqualMask(block + search.firstProbe, first) & EqualMask(block + search.secondProbe, second);
    if ((candidates | zeros) == 0) continue;
    if (zeros != 0) CutAt(pos + static_cast<std::size_t>(std::countr_zero(zeros)));
    for (; candidates != 0; candidates &= candidates - 1) {
      const std::size_t at = pos + static_cast<std::size_t>(std::countr_zero(candidates));
      if (at + search.text.size() > textEnd_) return std::nullopt;
      if (std::memcmp(page_.data() + at, search.text.data(), search.text.size()) == 0) return at;
    }
    if (zeros != 0) return std::nullopt;
  }
  return FindInTail(search, pos);
}

// The last bytes, too few for a block with its probes.
std::optional<std::size_t> PageScanner::FindInTail(const SearchText& search, std::size_t from) {
  if (from >= textEnd_) return std::nullopt;
  std::string_view tail = Slice(from, textEnd_);
  if (const void* zero = std::memchr(tail.data(), '\0', tail.size())) {
    tail = tail.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - tail.data()));
    CutAt(from + tail.size());
  }
  const std::size_t at = tail.find(search.text);
  if (at == std::string_view::npos) return std::nullopt;
  return from + at;
}

std::size_t PageScanner::LineEnd(std::size_t pos) {
  for (; pos + kBlock <= textEnd_; pos += kBlock) {
    const char* block = page_.data() + pos;
    const std::uint64_t ends = BreakMask(block) | (zeroFound_ ? 0 : EqualMask(block, '\0'));
    if (ends != 0) {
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
  const bool crLf =
      page_[lineEnd] == '\r' && lineEnd + 1 < textEnd_ && page_[lineEnd + 1] == '\n';
  const std::size_t next = lineEnd + (crLf ? 2 : 1);
  if (AtTextEnd(next)) return std::nullopt;
  return next;
}

std::optional<std::string_view> PageScanner::LineBelow(std::size_t lineEnd,
                                                       std::size_t distance) {
  std::size_t end = lineEnd;
  std::size_t start = 0;
  for (std::size_t i = 0; i < distance; ++i) {
    const std::optional<std::size_t> next = NextLineStart(end);
    if (!next) return std::nullopt;
    start = *next;
    end = LineEnd(start);
  }
  return Slice(start, end);
}

std::size_t PageScanner::LineStart(std::size_t floor, std::size_t pos) const {
  for (; pos >= floor + kBlock; pos -= kBlock) {
    if (const std::uint64_t breaks = BreakMask(page_.data() + pos - kBlock))
      return pos - kBlock + static_cast<std::size_t>(std::bit_width(breaks));
  }
  while (pos > floor && !IsBreak(pos - 1)) --pos;
  return pos;
}

// Each break is counted at its last byte: an LF, or a CR that no LF follows.
// The byte after the counted range is within the text, as a line starts there.
std::size_t PageScanner::LineNumber(std::size_t lineStart) const {
  std::size_t breaks = 0;
  std::size_t pos = 0;
  for (; pos + kBlock <= lineStart; pos += kBlock) {
    const char* block = page_.data() + pos;
    const std::uint64_t lineFeeds = EqualMask(block, '\n');
    const std::uint64_t lineFeedAfter =
        lineFeeds >> 1 | static_cast<std::uint64_t>(block[kBlock] == '\n') << (kBlock - 1);
    const std::uint64_t loneReturns = EqualMask(block, '\r') & ~lineFeedAfter;
    breaks += static_cast<std::size_t>(std::popcount(lineFeeds) + std::popcount(loneReturns));
  }
  for (; pos < lineStart; ++pos) {
    const bool crBeforeLf = page_[pos] == '\r' && page_[pos + 1] == '\n';
    if (page_[pos] == '\n' || (page_[pos] == '\r' && !crBeforeLf)) ++breaks;
  }
  return breaks;
}

}  // namespace updater
