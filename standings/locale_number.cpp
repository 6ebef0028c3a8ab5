#include "standings/locale_number.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "text/short_text.h"

namespace updater {

namespace {

// The text without the spaces (0x20, no other blank) before and after it.
std::string_view TrimSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Takes the digits at the start of `text` off it.
std::string_view TakeDigits(std::string_view& text) {
  std::size_t length = 0;
  while (length < text.size() && text[length] >= '0' && text[length] <= '9') ++length;
  const std::string_view digits = text.substr(0, length);
  text.remove_prefix(length);
  return digits;
}

// Takes an optional sign off the start of `text`; true for a minus.
bool TakeSign(std::string_view& text) {
  if (text.empty() || (text[0] != '+' && text[0] != '-')) return false;
  const bool negative = text[0] == '-';
  text.remove_prefix(1);
  return negative;
}

// The pieces of a number text that the grammar accepts.
struct NumberParts {
  bool negative = false;
  std::string_view whole;     // digits before the separator
  std::string_view fraction;  // digits after it
  bool hasExponent = false;
  bool negativeExponent = false;
  std::string_view exponent;  // digits
};

// Splits a blank-free number text by the grammar into `parts`; false for a
// refused text. The parts are filled in place, as this runs for every points text.
bool SplitNumberText(std::string_view text, char separator, NumberParts& parts) {
  parts.negative = TakeSign(text);
  parts.whole = TakeDigits(text);
  if (!text.empty() && text[0] == separator) {
    text.remove_prefix(1);
    parts.fraction = TakeDigits(text);
  }
  if (parts.whole.empty() && parts.fraction.empty()) return false;
  if (!text.empty() && (text[0] == 'E' || text[0] == 'e')) {
    text.remove_prefix(1);
    parts.hasExponent = true;
    parts.negativeExponent = TakeSign(text);
    parts.exponent = TakeDigits(text);
    if (parts.exponent.empty()) return false;
  }
  return text.empty();
}

// The value of a number of at most 15 digits and no exponent, computed as
// digits / 10^places: both are exact doubles and the division rounds
// correctly, so this equals the full conversion for such numbers.
std::optional<double> ShortNumberValue(const NumberParts& parts) {
  constexpr std::size_t kMaxDigits = 15;
  if (parts.hasExponent || parts.whole.size() + parts.fraction.size() > kMaxDigits)
    return std::nullopt;
  std::uint64_t digits = 0;
  for (const char c : parts.whole) digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
  double divisor = 1;
  for (const char c : parts.fraction) {
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    divisor *= 10;
  }
  const double value = static_cast<double>(digits) / divisor;
  return parts.negative ? -value : value;
}

constexpr std::size_t kMaxShortDigits = 15;

// Room for a sign, the whole digits of a short number (16 before they are
// counted) and the kShortTextRoom bytes that the string's copy in
// EmplaceWholeNumber may read from the first of them.
using WholeDigitsRoom = std::array<char, 32>;

// Sets `whole` to the whole-number text of the `count` (at most 15) digits
// from `room[1]` on, as FormatWholeNumber writes their value: no leading
// zeros, no sign for zero. The sign takes `room[0]` or the last leading zero.
void EmplaceWholeNumber(std::optional<std::string>& whole, WholeDigitsRoom& room, std::size_t count,
                        bool negative) {
  char* first = room.data() + 1;
  char* const end = first + count;
  while (first != end && *first == '0') ++first;
  if (first == end) {
    whole.emplace(1, '0');
    return;
  }
  if (negative) *--first = '-';
  const auto size = static_cast<std::size_t>(end - first);
  if (size > kShortTextRoom) {
    whole.emplace(first, size);  // a sign and 15 digits
    return;
  }
  // ShortCopy's copy, made in the optional itself: moving a ShortCopy into it
  // cost a twelfth of the page's reading time.
  whole.emplace(first, kShortTextRoom);
  whole->resize(size);
}

// Whether a text with `separator` for its '.' splits as the text with the
// '.': the separator is no digit, sign, exponent letter or blank.
constexpr bool SplitsLikeAPoint(char separator) {
  return (separator < '0' || separator > '9') && separator != '+' && separator != '-' &&
         separator != 'E' && separator != 'e' && separator != ' ';
}

// SplitsLikeAPoint for each byte, looked up once per points text.
constexpr std::array<bool, 256> kSplitsLikeAPoint = [] {
  std::array<bool, 256> table{};
  for (unsigned byte = 0; byte < table.size(); ++byte)
    table[byte] = SplitsLikeAPoint(static_cast<char>(byte));
  return table;
}();

// The whole digits of a number of at most 15 digits and no exponent, as
// FormatWholeNumber writes its value: no leading zeros, no sign for zero.
// Below 10^15 a double's rounding cannot reach the next whole number from
// fewer than 15 digits, so the whole part is exact. Such a number spelled
// plainly, with '.' for its separator, is the plain text that
// PlainWholeNumberText writes.
std::optional<std::string> ShortWholeNumberText(const NumberParts& parts) {
  if (parts.hasExponent || parts.whole.size() + parts.fraction.size() > kMaxShortDigits)
    return std::nullopt;
  char text[kMaxShortDigits + 2];  // the sign, the digits and the point
  char* end = text;
  if (parts.negative) *end++ = '-';
  end = std::copy(parts.whole.begin(), parts.whole.end(), end);
  *end++ = '.';
  end = std::copy(parts.fraction.begin(), parts.fraction.end(), end);
  return PlainWholeNumberText({text, static_cast<std::size_t>(end - text)}, '.');
}

// Converts with std::from_chars, which ignores the C locale, unlike strtod;
// that matters because the application object sets the C locale from the
// environment. Refuses a value out of range.
std::optional<double> ConvertedNumberValue(const NumberParts& parts) {
  std::string text = parts.negative ? "-" : "";
  text.append(parts.whole).append(".").append(parts.fraction);
  if (parts.hasExponent) text.append(parts.negativeExponent ? "e-" : "e").append(parts.exponent);
  double value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (result.ec != std::errc() || result.ptr != end || std::isinf(value)) return std::nullopt;
  return value;
}

// Digits and decimal exponent of `value` rounded to 15 significant digits,
// trailing zeros removed; `value` is finite, positive and not zero.
struct SignificantDigits {
  std::string digits;
  int exponent = 0;  // the power of ten of the first digit
};

// Splits scientific text ("d[.ddd]e[+-]xx") into digits and exponent.
SignificantDigits SplitScientific(std::string_view text) {
  const std::size_t e = text.find('e');
  SignificantDigits out;
  out.digits.reserve(e);
  for (const char c : text.substr(0, e)) {
    if (c != '.') out.digits += c;
  }
  out.digits.erase(out.digits.find_last_not_of('0') + 1);
  const std::size_t exponentStart = e + (text[e + 1] == '+' ? 2 : 1);
  std::from_chars(text.data() + exponentStart, text.data() + text.size(), out.exponent);
  return out;
}

// `value` in scientific text with `significant` digits, rounded to nearest.
std::string_view ScientificText(double value, int significant, char (&buffer)[64]) {
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::scientific, significant - 1);
  return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
}

// True when the scientific text reads back as a double beyond the largest one.
bool OverflowsWhenRead(std::string_view text) {
  double readBack = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), readBack);
  return result.ec == std::errc::result_out_of_range || std::isinf(readBack);
}

SignificantDigits RoundToSignificantDigits(double value) {
  constexpr int kMaxDigits = 15;
  char buffer[64];
  // For a normal double the shortest text that reads back as `value` is the
  // rounded one whenever it has at most 15 digits, since every 15-digit decimal
  // survives a trip through a double; only longer ones need rounding, which is
  // slower. A subnormal double holds fewer digits, so its shortest text can be
  // shorter than the rounding and it always takes the rounding.
  if (value >= std::numeric_limits<double>::min()) {
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    SignificantDigits shortest =
        SplitScientific({buffer, static_cast<std::size_t>(result.ptr - buffer)});
    if (shortest.digits.size() <= kMaxDigits) return shortest;
  }
  const std::string_view rounded = ScientificText(value, kMaxDigits, buffer);
  // Only next to the largest double can the rounding up land beyond the double
  // range, where the text would not read back; there it cuts toward zero instead.
  constexpr double kRoundsWithinRange = 1e308;
  if (value < kRoundsWithinRange || !OverflowsWhenRead(rounded)) return SplitScientific(rounded);
  // Seventeen digits tell every double apart; the values cut here all begin
  // 1.797693134862315, so rounding them to 17 digits cannot carry into the 15th.
  SignificantDigits cut = SplitScientific(ScientificText(value, kMaxDigits + 2, buffer));
  cut.digits.resize(std::min(cut.digits.size(), static_cast<std::size_t>(kMaxDigits)));
  cut.digits.erase(cut.digits.find_last_not_of('0') + 1);
  return cut;
}

std::string PlainNotation(const SignificantDigits& d, char separator) {
  if (d.exponent < 0) {
    std::string out{'0', separator};
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    return out += d.digits;
  }
  const std::size_t wholeDigits = static_cast<std::size_t>(d.exponent) + 1;
  if (d.digits.size() <= wholeDigits) {
    return d.digits + std::string(wholeDigits - d.digits.size(), '0');
  }
  return d.digits.substr(0, wholeDigits) + separator + d.digits.substr(wholeDigits);
}

std::string ExponentNotation(const SignificantDigits& d, char separator) {
  std::string out(1, d.digits[0]);
  if (d.digits.size() > 1) out += separator + d.digits.substr(1);
  out += d.exponent < 0 ? "E-" : "E+";
  out += std::to_string(std::abs(d.exponent));
  return out;
}

// Plain notation for a value whose magnitude lies from 0.0001 up to 1e15 and
// is the double of a decimal with k <= 15 places and at most 15 digits, found
// as the smallest k for which magnitude * 10^k is a whole number m with
// m / 10^k == magnitude. That decimal is the 15-digit rounding (every such
// decimal survives a trip through a double), so this gives the general
// format's text without the slower digit generation; typical points such as
// 152.5 take one or two tries. Empty where the value is not such a decimal.
std::string ShortDecimalText(double value, char separator) {
  constexpr int kMaxDigits = 15;
  constexpr double kLimit = 1e15;  // at most 15 digits below it
  const double magnitude = std::abs(value);
  if (magnitude < 1e-4 || magnitude >= kLimit) return {};
  double power = 1;  // 10^places, exact for up to 22 places
  std::uint64_t divisor = 1;
  for (int places = 0; places <= kMaxDigits; ++places, power *= 10, divisor *= 10) {
    const double product = magnitude * power;
    if (product >= kLimit) break;
    // A candidate only (no rounding call needed): the division test decides.
    const auto digits = static_cast<std::uint64_t>(product + 0.5);
    if (static_cast<double>(digits) / power != magnitude) continue;
    char buffer[40];
    char* out = buffer;
    if (value < 0) *out++ = '-';
    out = std::to_chars(out, buffer + sizeof buffer, digits / divisor).ptr;
    if (places > 0) {
      *out++ = separator;
      std::uint64_t fraction = digits % divisor;
      for (int i = places - 1; i >= 0; --i, fraction /= 10)
        out[i] = static_cast<char>('0' + fraction % 10);
      out += places;
    }
    return std::string(buffer, out);
  }
  return {};
}

std::string NonFiniteText(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

}  // namespace

std::optional<double> TryReadLocaleNumber(std::string_view text, char separator) {
  NumberParts parts;
  if (!SplitNumberText(TrimSpaces(text), separator, parts)) return std::nullopt;
  if (const std::optional<double> value = ShortNumberValue(parts)) return value;
  return ConvertedNumberValue(parts);
}

std::optional<std::string> WholeNumberText(std::string_view text, char separator) {
  NumberParts parts;
  if (!SplitNumberText(TrimSpaces(text), separator, parts)) return std::nullopt;
  if (std::optional<std::string> whole = ShortWholeNumberText(parts)) return whole;
  const std::optional<double> value = ConvertedNumberValue(parts);
  if (!value) return std::nullopt;
  return FormatWholeNumber(*value);
}

std::optional<std::string> NumberText(std::string_view points, char decimalSeparator,
                                      bool allowFloats) {
  if (!allowFloats) return WholeNumberText(points, decimalSeparator);
  const std::optional<double> value = TryReadLocaleNumber(points, decimalSeparator);
  if (!value) return std::nullopt;
  return FormatGeneral(*value, decimalSeparator);
}

std::optional<std::string> PlainWholeNumberText(std::string_view pointText, char separator) {
  std::optional<std::string> whole;  // the one object returned, built in place
  // A sign and at most 15 digits, with at most one point among them.
  const char* at = pointText.data();
  const char* const end = at + pointText.size();
  const bool negative = at != end && *at == '-';
  if (at != end && (*at == '-' || *at == '+')) ++at;
  if (!kSplitsLikeAPoint[static_cast<unsigned char>(separator)] ||
      end - at > static_cast<std::ptrdiff_t>(kMaxShortDigits) + 1)
    return whole;
  const auto isDigit = [](char c) { return static_cast<unsigned char>(c - '0') <= 9; };
  // One pass, the whole digits copied on the way; any other text is left to
  // the full reading.
  const std::string_view rest(at, static_cast<std::size_t>(end - at));
  WholeDigitsRoom room{};
  std::size_t i = 0;
  for (; i < rest.size() && isDigit(rest[i]); ++i) room[1 + i] = rest[i];
  const std::size_t wholeCount = i;
  const bool point = i < rest.size() && rest[i] == '.';
  if (point) {
    for (++i; i < rest.size() && isDigit(rest[i]);) ++i;
  }
  const std::size_t digitCount = i - point;
  if (i != rest.size() || digitCount == 0 || digitCount > kMaxShortDigits) return whole;
  EmplaceWholeNumber(whole, room, wholeCount, negative);
  return whole;
}

std::string FormatGeneral(double value, char separator) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  if (value == 0) return "0";  // negative zero included
  if (std::string text = ShortDecimalText(value, separator); !text.empty()) return text;
  const SignificantDigits d = RoundToSignificantDigits(std::abs(value));
  const bool plain = d.exponent >= -4 && d.exponent < 15;
  const std::string sign = value < 0 ? "-" : "";
  return sign + (plain ? PlainNotation(d, separator) : ExponentNotation(d, separator));
}

std::string FormatWholeNumber(double value) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  const double whole = std::trunc(value);
  if (whole >= std::numeric_limits<std::int32_t>::min() &&
      whole <= std::numeric_limits<std::int32_t>::max()) {
    return std::to_string(static_cast<std::int32_t>(whole));  // also turns -0 into "0"
  }
  // Beyond 32 bits: the exact decimal value of the whole-number part.
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed, 0);
  return std::string(buffer, result.ptr);
}

}  // namespace updater
