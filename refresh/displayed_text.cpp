/*
 * Converts bytes of mixed encoding to a QString by gathering runs of valid UTF-8 and turning the
 * bytes between them one by one.
 */
#include "refresh/displayed_text.h"

#include <cstddef>

#include "text/code_page_1252.h"
#include "text/utf8_text.h"

namespace updater {

QString Decoded(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  std::size_t runStart = 0;
  std::size_t at = 0;
  const auto flushRun = [&] {
    text += QString::fromUtf8(bytes.data() + runStart, static_cast<qsizetype>(at - runStart));
  };
  while (at < bytes.size()) {
    if (const std::size_t length = Utf8SequenceLength(bytes, at)) {
      at += length;
      continue;
    }
    // Must come before `at` moves on, since the run ends at `at`.
    flushRun();
    text += QChar(static_cast<char16_t>(Cp1252Character(static_cast<unsigned char>(bytes[at]))));
    runStart = ++at;
  }
  flushRun();
  return text;
}

}  // namespace updater
