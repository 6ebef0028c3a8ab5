#pragma once
// Finds texts and walks lines in the page bytes without looking at more of the
// page than it must, 64 bytes at a time. The page's text ends at its first
// zero byte; the zero is found by the same scans, as far as they get.
// A line break is CR LF, a lone LF or a lone CR (so LF CR is two breaks); a
// break at the very end of the text starts no line.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace updater {

// A text to look for, and two of its bytes (by offset) that seldom stand at
// that distance from each other in a page: only where both are found is the
// whole text compared.
struct SearchText {
  std::string_view text;
  std::size_t firstProbe;
  std::size_t secondProbe;
};

class PageScanner {
 public:
  explicit PageScanner(std::string_view page);

  // Every scan below starts at a position with no zero byte before it.

  // Position of the first occurrence of `search` at or after `from` in the text, if any.
  std::optional<std::size_t> Find(const SearchText& search, std::size_t from);

  // End of the line that holds `pos`: its first break character, or the text's end.
  std::size_t LineEnd(std::size_t pos);

  // Start of the line after the one ending at `lineEnd`, if there is one.
  std::optional<std::size_t> NextLineStart(std::size_t lineEnd);

  // The line `distance` lines below the line ending at `lineEnd`, if there is one.
  std::optional<std::string_view> LineBelow(std::size_t lineEnd, std::size_t distance);

  // Start of the line that holds `pos`, given that `floor` is a line start at or before it.
  std::size_t LineStart(std::size_t floor, std::size_t pos) const;

  // 0-based number of the line that starts at `lineStart`: the breaks before it.
  std::size_t LineNumber(std::size_t lineStart) const;

  // The text from `start` up to, not including, `end`.
  std::string_view Slice(std::size_t start, std::size_t end) const {
    return std::string_view(page_.data() + start, end - start);
  }

 private:
  bool IsBreak(std::size_t pos) const;
  bool LineFeedAt(std::size_t pos) const;
  // Whether a break's last byte stands at `pos`: an LF, or a CR that no LF follows.
  bool IsBreakEnd(std::size_t pos) const;
  // The zero bytes of a block, while the text's end is not known.
  std::uint64_t ZeroMask(const char* block) const;
  std::optional<std::size_t> LineStartBelow(std::size_t lineEnd, std::size_t distance);
  // The start of the line after a break's last byte, if the text goes on.
  std::optional<std::size_t> LineStartAfter(std::size_t breakEnd);
  // Whether the text ends at `pos`, which the scans have reached.
  bool AtTextEnd(std::size_t pos);
  std::size_t CutAt(std::size_t zero);
  // Cuts the text at the first zero byte from `from` up to `end`, if any.
  void CheckZeroBefore(std::size_t from, std::size_t end);
  std::optional<std::size_t> FindInTail(const SearchText& search, std::size_t from);

  std::string_view page_;
  std::size_t textEnd_;     // the page's size until a zero byte is found
  bool zeroFound_ = false;  // textEnd_ is the first zero byte
};

}  // namespace updater
