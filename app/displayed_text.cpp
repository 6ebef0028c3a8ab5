#include "app/displayed_text.h"

#include <cstddef>
#include <cstdint>

namespace updater {
namespace {

// Windows-1252 for 80 to 9F hex; its five unassigned bytes show as the C1
// controls of the same number, as Windows' own conversion gives them. From A0
// on the code page is ISO 8859-1, whose characters have the byte's number.
constexpr char16_t kCp1252From80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t Cp1252Character(std::uint8_t byte) {
  return byte >= 0x80 && byte < 0xA0 ? kCp1252From80[byte - 0x80] : char16_t{byte};
}

bool IsContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence that starts at `at`, or 0 where none
// does: no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off end.
std::size_t ValidSequenceLength(std::string_view bytes, std::size_t at) {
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
    if (!IsContinuation(byte(i))) return 0;
  }
  return length;
}

}  // namespace

QString Decoded(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  std::size_t runStart = 0;
  std::size_t at = 0;
  const auto flushRun = [&] {
    text += QString::fromUtf8(bytes.data() + runStart, static_cast<qsizetype>(at - runStart));
  };
  while (at < bytes.size()) {
    if (const std::size_t length = ValidSequenceLength(bytes, at)) {
      at += length;
      continue;
    }
    flushRun();
    text += QChar(Cp1252Character(static_cast<std::uint8_t>(bytes[at])));
    runStart = ++at;
  }
  flushRun();
  return text;
}

}  // namespace updater
