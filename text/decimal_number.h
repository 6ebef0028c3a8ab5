#pragma once
// Decimal numbers in text, read one way, by std::from_chars (which no locale
// changes): ASCII digits, and nothing else, with the overflow rule that the
// number's meaning asks for.

#include <charconv>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

namespace updater::decimal {

// Digits alone as a number up to `max`: nothing for an empty text, a byte
// that is no digit (a sign or a blank too), or a value beyond `max`.
template <std::unsigned_integral T>
std::optional<T> Digits(std::string_view text, T max = std::numeric_limits<T>::max()) {
  T value{};
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end || value > max) return std::nullopt;
  return value;
}

// Digits alone, a value beyond `cap` read as `cap`: for a number that only
// needs to be known up to a bound. Nothing for any other text.
inline std::optional<std::uint64_t> DigitsCapped(std::string_view text, std::uint64_t cap) {
  std::uint64_t value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || stop != end) return std::nullopt;
  if (error == std::errc::result_out_of_range) return cap;
  if (error != std::errc{}) return std::nullopt;
  return value < cap ? value : cap;
}

// An optional '+' or '-' and digits, within the range of T; nothing for any
// other text or a value beyond the range.
template <std::signed_integral T>
std::optional<T> Signed(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  T value{};
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

}  // namespace updater::decimal
