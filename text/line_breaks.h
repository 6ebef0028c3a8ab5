#pragma once
// The one line-break rule of every text the program reads: a line ends at
// CR LF, at a lone LF or at a lone CR.

#include <cstddef>
#include <string_view>

namespace updater {

// The bytes a line break is made of; a text's line ends at the first of them.
inline constexpr std::string_view kLineBreakBytes = "\r\n";

inline bool IsLineBreakByte(char c) { return c == '\r' || c == '\n'; }

// The length of the line break at `at`: 2 for CR LF, 1 for a lone LF or CR,
// 0 where `at` holds no line break (or lies at the text's end).
inline std::size_t LineBreakLength(std::string_view text, std::size_t at) {
  if (at >= text.size() || !IsLineBreakByte(text[at])) return 0;
  return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

}  // namespace updater
