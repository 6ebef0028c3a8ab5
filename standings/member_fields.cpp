#include "standings/member_fields.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>

#include "standings/byte_masks.h"
#include "standings/member_name.h"
#include "text/ascii_text.h"
#include "text/short_text.h"

namespace updater {

namespace {

constexpr char kNameKey[] = "name=";
constexpr char kClassKey[] = "class=";

constexpr std::size_t kChunk = 16;

// The first position from `pos` on where `spanBits` sets a bit, or the
// line's size. `spanBits(at)` gives one bit for each of the `kSpan`
// positions from `at` on, reading up to `reach` bytes beyond them; `line`
// holds at least `kSpan` + `reach` bytes. Where no whole span is left, one
// last span ends at the line's end, overlapping the one before, so no byte
// beyond the line is read. The fields lie a few dozen bytes into short lines,
// too near for a library search to pay its call.
template <std::size_t kSpan, typename SpanBits>
inline std::size_t FirstHit(std::string_view line, std::size_t pos, std::size_t reach,
                            SpanBits spanBits) {
  const std::size_t end = line.size() - reach;  // the positions a hit can take
  for (; pos + kSpan <= end; pos += kSpan) {
    if (const std::uint64_t bits = spanBits(line.data() + pos)) return pos + std::countr_zero(bits);
  }
  if (pos >= end) return line.size();
  const std::size_t last = end - kSpan;
  const std::uint64_t bits = spanBits(line.data() + last) >> (pos - last);
  return bits ? pos + std::countr_zero(bits) : line.size();
}

// The position of the first `byte` from `pos` on, or the line's size.
inline std::size_t FindByte(std::string_view line, std::size_t pos, char byte) {
  if (line.size() < kChunk) return std::min(line.find(byte, pos), line.size());
  return FirstHit<kChunk>(line, pos, 0, [byte](const char* at) {
    return byte_masks::Bits(byte_masks::Equal(byte_masks::Load(at), byte));
  });
}

// The first position from `pos` on where `key`'s first and last bytes
// stand, or the line's size; 64 bytes at a time where the line is long enough.
inline std::size_t FindKeyEnds(std::string_view line, std::size_t pos, std::string_view key) {
  const std::size_t lastOffset = key.size() - 1;
  if (line.size() >= byte_masks::kBlock + lastOffset) {
    return FirstHit<byte_masks::kBlock>(line, pos, lastOffset, [key, lastOffset](const char* at) {
      return byte_masks::PairMask(at, 0, key.front(), lastOffset, key.back());
    });
  }
  return FirstHit<kChunk>(line, pos, lastOffset, [key, lastOffset](const char* at) {
    using namespace byte_masks;
    return Bits(Both(Equal(Load(at), key.front()), Equal(Load(at + lastOffset), key.back())));
  });
}

// The position of the first `key` in the line, or npos: vector compares find
// where the key's first and last bytes stand, and only there are the bytes
// between compared. The key's length is a constant of the build, so that
// its compare needs no library call.
template <std::size_t kSize>
std::size_t FindKey(std::string_view line, const char (&keyText)[kSize]) {
  constexpr std::size_t kKeySize = kSize - 1;  // without the closing zero
  const std::string_view key(keyText, kKeySize);
  if (line.size() < kChunk + kKeySize - 1) return line.find(key);
  std::size_t pos = FindKeyEnds(line, 0, key);
  while (pos < line.size() && std::memcmp(line.data() + pos, keyText, kKeySize) != 0)
    pos = FindKeyEnds(line, pos + 1, key);
  return pos < line.size() ? pos : std::string_view::npos;
}

// Bytes for which a name needs the name rule: the high ones of 8-bit or
// UTF-8 letters and the '&' of a character reference.
bool NeedsNameRule(char byte) { return (byte & 0x80) != 0 || byte == '&'; }

// A name shorter than the chunk from its start, which lies within the line.
struct ShortName {
  std::size_t size;
  bool plain;  // no byte needs the name rule
};

// The short name from `start` on, up to its '"', told by one chunk; nothing
// where the chunk passes the line's end or holds no quote.
std::optional<ShortName> ScanShortName(std::string_view line, std::size_t start) {
  if (start + kChunk > line.size()) return std::nullopt;
  using namespace byte_masks;
  static constexpr std::array<char, kChunk> kHighBytes = [] {
    std::array<char, kChunk> bytes{};
    bytes.fill('\x80');
    return bytes;
  }();
  const Chunk chunk = Load(line.data() + start);
  const std::uint64_t quotes = Bits(Equal(chunk, '"'));
  if (quotes == 0) return std::nullopt;
  const int size = std::countr_zero(quotes);
  const std::uint64_t special =
      Bits(Equal(Lowest(chunk, Load(kHighBytes.data())), '\x80')) | Bits(Equal(chunk, '&'));
  return ShortName{static_cast<std::size_t>(size),
                   (special & ((std::uint64_t{1} << size) - 1)) == 0};
}

// Where the name begins: after the first "name=" of the line; npos without one.
std::size_t NameStart(std::string_view markerLine) {
  const std::size_t key = FindKey(markerLine, kNameKey);
  return key == std::string_view::npos ? key : key + std::size(kNameKey) - 1;
}

// The name's bytes from `start` up to a double quote or the line's end.
std::string_view NameBytes(std::string_view markerLine, std::size_t start) {
  return markerLine.substr(start, FindByte(markerLine, start, '"') - start);
}

// The length of the run of digits from `at` on.
std::size_t DigitsFrom(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && ascii::IsDigit(text[end])) ++end;
  return end - at;
}

// Whether the points text's whole digits, after any blanks and sign, are
// grouped by ',': one to three digits, then at least one ',' and exactly
// three digits, and no other ',' after them.
bool IsDigitGrouped(std::string_view points) {
  std::size_t at = std::min(points.find_first_not_of(' '), points.size());
  if (at < points.size() && (points[at] == '+' || points[at] == '-')) ++at;
  const std::size_t lead = DigitsFrom(points, at);
  if (lead == 0 || lead > 3) return false;
  at += lead;
  std::size_t groups = 0;
  for (; at < points.size() && points[at] == ',' && DigitsFrom(points, at + 1) == 3; at += 4)
    ++groups;
  return groups > 0 && points.find(',', at) == std::string_view::npos;
}

}  // namespace

std::string ReadName(std::string_view markerLine, NameForm form) {
  const std::size_t start = NameStart(markerLine);
  if (start == std::string_view::npos) return {};
  if (form == NameForm::kEncoded) return EncodedClassicMemberName(NameBytes(markerLine, start));
  // Most names are short and plain ASCII, copied as they are.
  if (const std::optional<ShortName> name = ScanShortName(markerLine, start)) {
    const char* const bytes = markerLine.data() + start;
    if (name->plain) return ShortCopy(bytes, name->size);
    return ClassicMemberName(std::string_view(bytes, name->size));
  }
  const std::string_view raw = NameBytes(markerLine, start);
  const bool plain = std::none_of(raw.begin(), raw.end(), NeedsNameRule);
  return plain ? std::string(raw) : ClassicMemberName(raw);
}

PointsField ReadPointsField(std::string_view pointsLine) {
  const std::size_t key = FindKey(pointsLine, kClassKey);
  if (key == std::string_view::npos) return {};
  const std::size_t classStart = key + std::size(kClassKey);  // past the opening quote
  const std::size_t classEnd = FindByte(pointsLine, classStart, '"');
  PointsField field;
  field.hasClass = classEnd > classStart;
  const std::size_t pointsStart = classEnd + 2;
  if (pointsStart < pointsLine.size()) {
    field.points = std::string_view(pointsLine.data() + pointsStart,
                                    FindByte(pointsLine, pointsStart, '<') - pointsStart);
  }
  return field;
}

std::string ReadablePoints(std::string_view points, char decimalSeparator) {
  if (points.find(',') == std::string_view::npos || !IsDigitGrouped(points))
    return WithDecimalSeparator(points, decimalSeparator);
  std::string text;
  text.reserve(points.size());
  std::remove_copy(points.begin(), points.end(), std::back_inserter(text), ',');
  std::replace(text.begin(), text.end(), '.', decimalSeparator);
  return text;
}

std::string WithDecimalSeparator(std::string_view points, char decimalSeparator) {
  std::string text(points);
  std::replace(text.begin(), text.end(), '.', decimalSeparator);
  return text;
}

}  // namespace updater
