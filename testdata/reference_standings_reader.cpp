#include "testdata/reference_standings_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "standings/locale_number.h"
#include "standings/member_name.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace updater::reference {

namespace {

// The member link: as a 1.3 site writes it, and as a 1.4 site does.
constexpr std::string_view kMarker = "href=\"viewmember.php";
constexpr std::string_view kDotSlashMarker = "href=\"./viewmember.php";

// The page's text, which ends at its first zero byte. The zero is looked for
// only as far as the reading has got, in bytes it has just read, so that a
// large page is not read once more from memory for it alone.
class PageText {
 public:
  explicit PageText(std::string_view page) : text_(page) {}

  std::string_view View() const { return text_; }

  // Whether the text holds no zero byte before `end`; where it does, the text
  // is cut there and the caller reads again what it read beyond the cut.
  bool HasNoZeroBefore(std::size_t end) {
    if (end <= checked_) return true;
    const void* zero = std::memchr(text_.data() + checked_, '\0', end - checked_);
    if (zero == nullptr) {
      checked_ = end;
      return true;
    }
    text_ =
        text_.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - text_.data()));
    checked_ = text_.size();
    return false;
  }

 private:
  std::string_view text_;
  std::size_t checked_ = 0;  // no zero byte lies before it
};

#if defined(__SSE2__)
constexpr std::size_t kChunk = sizeof(__m128i);

// One bit per byte of the sixteen at `bytes`, set where the byte is CR or LF.
unsigned BreakMask(const char* bytes) {
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i isBreak = _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n')),
                                       _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r')));
  return static_cast<unsigned>(_mm_movemask_epi8(isBreak));
}
#endif

bool IsBreak(char c) { return c == '\n' || c == '\r'; }

// Position of the first CR or LF at or after `pos`, or the text's size. Where
// the processor has SSE2, sixteen bytes are tested at once.
std::size_t FindLineBreak(std::string_view text, std::size_t pos) {
#if defined(__SSE2__)
  for (; pos + kChunk <= text.size(); pos += kChunk) {
    if (const unsigned mask = BreakMask(text.data() + pos)) return pos + std::countr_zero(mask);
  }
#endif
  while (pos < text.size() && !IsBreak(text[pos])) ++pos;
  return pos;
}

// Position just after the last CR or LF before `pos`, but not before `floor`.
std::size_t FindLineStart(std::string_view text, std::size_t floor, std::size_t pos) {
#if defined(__SSE2__)
  for (; pos >= floor + kChunk; pos -= kChunk) {
    if (const unsigned mask = BreakMask(text.data() + pos - kChunk))
      return pos - kChunk + std::bit_width(mask);
  }
#endif
  while (pos > floor && !IsBreak(text[pos - 1])) --pos;
  return pos;
}

// Walks the page's lines. A line break is CR LF, a lone LF or a lone CR (so
// LF CR is two breaks), a break at the very end of the text starts no line.
class LineWalker {
 public:
  explicit LineWalker(std::string_view text) : text_(text) {}

  // End of the line that holds `pos`: its first break character, or the text's size.
  std::size_t LineEnd(std::size_t pos) const { return FindLineBreak(text_, pos); }

  // Start of the line after the one ending at `lineEnd`, if there is one.
  std::optional<std::size_t> NextLineStart(std::size_t lineEnd) const {
    if (lineEnd == text_.size()) return std::nullopt;
    const bool crLf =
        text_[lineEnd] == '\r' && lineEnd + 1 < text_.size() && text_[lineEnd + 1] == '\n';
    const std::size_t next = lineEnd + (crLf ? 2 : 1);
    if (next == text_.size()) return std::nullopt;
    return next;
  }

  // The line `distance` lines below the line ending at `lineEnd`, if there is one.
  std::optional<std::string_view> LineBelow(std::size_t lineEnd, std::size_t distance) const {
    std::size_t end = lineEnd;
    std::size_t start = 0;
    for (std::size_t i = 0; i < distance; ++i) {
      const std::optional<std::size_t> next = NextLineStart(end);
      if (!next) return std::nullopt;
      start = *next;
      end = LineEnd(start);
    }
    return text_.substr(start, end - start);
  }

  // Start of the line that holds `pos`, given that `floor` is a line start at or before it.
  std::size_t LineStart(std::size_t floor, std::size_t pos) const {
    return FindLineStart(text_, floor, pos);
  }

  // 0-based number of the line that starts at `lineStart`: the breaks before it.
  std::size_t LineNumber(std::size_t lineStart) const {
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < lineStart; ++i) {
      const bool crBeforeLf = text_[i] == '\r' && text_[i + 1] == '\n';
      if (text_[i] == '\n' || (text_[i] == '\r' && !crBeforeLf)) ++breaks;
    }
    return breaks;
  }

 private:
  std::string_view text_;
};

// Finds the next place of one marker. It looks again only once the reading
// has passed the place found, or the text has been cut before its end, so
// that a page with links of one form is not searched to its end for the
// other at every member. The text only ever gets shorter, so a marker not
// found stays not found.
class MarkerFinder {
 public:
  explicit MarkerFinder(std::string_view marker) : marker_(marker) {}

  std::size_t Next(std::string_view text, std::size_t from) {
    if (searched_ && pos_ == std::string_view::npos) return pos_;
    if (!searched_ || pos_ < from || pos_ + marker_.size() > text.size())
      pos_ = text.find(marker_, from);
    searched_ = true;
    return pos_;
  }

 private:
  std::string_view marker_;
  bool searched_ = false;
  std::size_t pos_ = 0;
};

constexpr std::string_view kNameKey = "name=";
constexpr std::string_view kClassKey = "class=";

// The bytes from `pos` up to, not including, the first `stop` byte or the end of the line.
std::string_view ScanUpTo(std::string_view line, std::size_t pos, char stop) {
  pos = std::min(pos, line.size());
  return line.substr(pos, line.find(stop, pos) - pos);
}

// Each "%XX" but "%00" as its byte, each '+' as a blank.
std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  std::size_t at = 0;
  while (at < text.size()) {
    unsigned value = 0;
    const bool escaped =
        text[at] == '%' && at + 3 <= text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[at + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[at + 2])) &&
        std::from_chars(text.data() + at + 1, text.data() + at + 3, value, 16).ec == std::errc() &&
        value != 0;
    if (escaped) {
      decoded += static_cast<char>(value);
      at += 3;
    } else {
      decoded += text[at] == '+' ? ' ' : text[at];
      ++at;
    }
  }
  return decoded;
}

// The five escapes a site writes, each undone once, left to right.
std::string UnescapedOnce(std::string_view text) {
  static const std::pair<std::string_view, std::string_view> kEscapes[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#039;", "'"}};
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const auto* escape = std::find_if(std::begin(kEscapes), std::end(kEscapes), [&](const auto& e) {
      return text.compare(at, e.first.size(), e.first) == 0;
    });
    if (escape == std::end(kEscapes)) {
      out += text[at++];
    } else {
      out += escape->second;
      at += escape->first.size();
    }
  }
  return out;
}

// The transcoded member name: after the first "name=" of the member link
// line, up to a double quote or the line's end, by the name rule. Empty
// without "name=".
std::string ReadName(std::string_view markerLine, bool encoded) {
  const std::size_t key = markerLine.find(kNameKey);
  if (key == std::string_view::npos) return {};
  const std::string_view raw = ScanUpTo(markerLine, key + kNameKey.size(), '"');
  return ClassicMemberName(encoded ? UnescapedOnce(PercentDecoded(raw)) : std::string(raw));
}

struct PointsField {
  bool hasClass = false;  // a class value stands before the points
  std::string points;     // as the page writes them
};

// The class value follows the first "class=" and one more character (the
// opening quote) and runs to a double quote; the points begin two characters
// after it (past the closing quote and '>') and run to the next '<'.
PointsField ReadPointsField(std::string_view pointsLine) {
  const std::size_t key = pointsLine.find(kClassKey);
  if (key == std::string_view::npos) return {};
  const std::size_t classStart = key + kClassKey.size() + 1;
  const std::string_view classText = ScanUpTo(pointsLine, classStart, '"');
  const std::size_t pointsStart = std::min(classStart, pointsLine.size()) + classText.size() + 2;
  return {!classText.empty(), std::string(ScanUpTo(pointsLine, pointsStart, '<'))};
}

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// Whether the pieces of a points text between its ',' group its whole
// digits: the first is blanks, a sign and one to three digits, those
// between are three digits, and the last begins with three digits and no fourth.
bool GroupsDigits(const std::vector<std::string_view>& pieces) {
  if (pieces.size() < 2) return false;
  std::string_view first = pieces.front();
  first.remove_prefix(std::min(first.find_first_not_of(' '), first.size()));
  if (first.starts_with('+') || first.starts_with('-')) first.remove_prefix(1);
  if (first.empty() || first.size() > 3 || !AllDigits(first)) return false;
  for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
    if (pieces[i].size() != 3 || !AllDigits(pieces[i])) return false;
  }
  const std::string_view last = pieces.back();
  return last.size() >= 3 && AllDigits(last.substr(0, 3)) &&
         (last.size() == 3 || !AllDigits(last.substr(3, 1)));
}

// The points text as it is read: a grouping's ',' taken out, and each '.'
// replaced by the decimal separator.
std::string ReadablePoints(std::string points, char decimalSeparator) {
  std::vector<std::string_view> pieces;
  for (std::size_t from = 0;;) {
    const std::size_t comma = points.find(',', from);
    pieces.push_back(std::string_view(points).substr(from, comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  if (GroupsDigits(pieces))
    points.erase(std::remove(points.begin(), points.end(), ','), points.end());
  std::replace(points.begin(), points.end(), '.', decimalSeparator);
  return points;
}

// The points text with each '.' replaced by the decimal separator, by at
// most 40 bytes, then "...".
std::string Quoted(std::string points, char decimalSeparator) {
  std::replace(points.begin(), points.end(), '.', decimalSeparator);
  return points.size() > 40 ? points.substr(0, 40) + "..." : points;
}

// `lineIndex`: the stop's line's index, counted from 0 as the page's lines are.
PageRead Stopped(PageRead result, ReadStop stop, std::size_t lineIndex, std::string detail) {
  result.stop = stop;
  result.stopLine = lineIndex + 1;
  result.detail = std::move(detail);
  return result;
}

}  // namespace

PageRead ParseStandingsAsBefore(std::string_view page, char decimalSeparator, bool allowFloats) {
  PageText pageText(page);
  PageRead result;

  MarkerFinder plainMarkers(kMarker);
  MarkerFinder dotSlashMarkers(kDotSlashMarker);
  std::size_t searchFrom = 0;  // always the start of a line
  for (;;) {
    const std::string_view text = pageText.View();
    const LineWalker lines(text);
    const std::size_t plainPos = plainMarkers.Next(text, searchFrom);
    const std::size_t dotSlashPos = dotSlashMarkers.Next(text, searchFrom);
    if (plainPos == std::string_view::npos && dotSlashPos == std::string_view::npos) break;
    const bool encoded = dotSlashPos < plainPos;
    const std::size_t markerPos = encoded ? dotSlashPos : plainPos;
    const std::size_t markerEnd = markerPos + (encoded ? kDotSlashMarker : kMarker).size();
    const std::size_t lineStart = lines.LineStart(searchFrom, markerPos);
    const std::size_t lineEnd = lines.LineEnd(markerPos);

    const std::optional<std::string_view> pointsLine =
        lines.LineBelow(lineEnd, kPointsLineDistance);
    // Everything this member depends on lies before the end of its points
    // line, or of the marker where the points line is missing.
    const std::size_t readEnd =
        pointsLine ? static_cast<std::size_t>(pointsLine->data() - text.data()) + pointsLine->size()
                   : markerEnd;
    if (!pageText.HasNoZeroBefore(readEnd)) continue;
    if (!pointsLine) {
      return Stopped(std::move(result), ReadStop::kPointsLineMissing, lines.LineNumber(lineStart),
                     "");
    }
    std::string name = ReadName(text.substr(lineStart, lineEnd - lineStart), encoded);
    PointsField field = ReadPointsField(*pointsLine);
    if (!name.empty() && !field.points.empty() && field.hasClass) {
      const std::optional<double> value =
          TryReadLocaleNumber(ReadablePoints(field.points, decimalSeparator), decimalSeparator);
      if (!value) {
        // The points line, seven lines below the marker line.
        return Stopped(std::move(result), ReadStop::kPointsNotANumber,
                       lines.LineNumber(lineStart) + kPointsLineDistance,
                       Quoted(field.points, decimalSeparator));
      }
      result.rows.push_back({std::move(name), allowFloats ? FormatGeneral(*value, decimalSeparator)
                                                          : FormatWholeNumber(*value)});
    }

    const std::optional<std::size_t> next = lines.NextLineStart(lineEnd);
    if (!next) break;
    searchFrom = *next;
  }
  return result;
}

}  // namespace updater::reference
