#pragma once
// The byte rules of UTF-8 text: which bytes continue a character, and which
// byte sequences are valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace updater {

// Whether `byte` continues a UTF-8 sequence (10xxxxxx) rather than starting one.
inline bool IsUtf8Continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence that starts at `at`, or 0 where none
// does: no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off end.
inline std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[at + i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  std::uint8_t secondMin = 0x80, secondMax = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) secondMin = 0xA0;  // overlong below U+0800
    if (lead == 0xED) secondMax = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) secondMin = 0x90;  // overlong below U+10000
    if (lead == 0xF4) secondMax = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (bytes.size() - at < length) return 0;
  if (byte(1) < secondMin || byte(1) > secondMax) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsUtf8Continuation(static_cast<char>(byte(i)))) return 0;
  }
  return length;
}

// Where the first byte of `bytes` that is no part of valid UTF-8 stands, or
// their size. Eight ASCII bytes at a time are passed over in one test, since
// a page is mostly ASCII.
inline std::size_t FirstNonUtf8Byte(std::string_view bytes) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::uint64_t word;
    if (bytes.size() - at >= sizeof word) {
      std::memcpy(&word, bytes.data() + at, sizeof word);
      if ((word & kHighBits) == 0) {
        at += sizeof word;
        continue;
      }
    }
    const std::size_t length = Utf8SequenceLength(bytes, at);
    if (length == 0) return at;
    at += length;
  }
  return bytes.size();
}

// Whether all of `bytes` is valid UTF-8.
inline bool IsValidUtf8(std::string_view bytes) { return FirstNonUtf8Byte(bytes) == bytes.size(); }

}  // namespace updater
