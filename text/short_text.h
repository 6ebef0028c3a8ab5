#pragma once
// Short texts copied into a string inline. A string holds up to 15 bytes in
// its own room; a copy of that fixed length is done inline, where a copy of
// the text's own length calls the C library.

#include <cstddef>
#include <string>

namespace updater {

constexpr std::size_t kShortTextRoom = 15;

// The `size` (at most kShortTextRoom) bytes at `bytes`, of which
// kShortTextRoom are readable.
inline std::string ShortCopy(const char* bytes, std::size_t size) {
  std::string text(bytes, kShortTextRoom);
  text.resize(size);
  return text;
}

}  // namespace updater
