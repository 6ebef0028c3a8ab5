#pragma once
// The one line-break rule of every text the program reads: a line ends at
// CR LF, at a lone LF or at a lone CR (so LF CR is two breaks).

#include <cstddef>
#include <string_view>

namespace updater {

namespace line_breaks {

constexpr char kLf = '\n';
constexpr char kCr = '\r';

// Whether `byte`, followed by `next`, is the last byte of a line break; the
// page scanner's masks are the vector form of this.
constexpr bool EndsBreak(char byte, char next) {
  return byte == kLf || (byte == kCr && next != kLf);
}

}  // namespace line_breaks

// The bytes a line break is made of; a text's line ends at the first of them.
inline constexpr std::string_view kLineBreakBytes = "\r\n";

constexpr bool IsLineBreakByte(char c) { return c == line_breaks::kCr || c == line_breaks::kLf; }

// The length of the line break at `at`: 2 for CR LF, 1 for a lone LF or CR,
// 0 where `at` holds no line break (or lies at the text's end).
inline std::size_t LineBreakLength(std::string_view text, std::size_t at) {
  if (at >= text.size() || !IsLineBreakByte(text[at])) return 0;
  return text[at] == line_breaks::kCr && at + 1 < text.size() && text[at + 1] == line_breaks::kLf
             ? 2
             : 1;
}

}  // namespace updater
