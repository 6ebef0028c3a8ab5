/*
 * Converts paths between raw bytes and QString; both directions share kEscapeBase, so a byte
 * escaped by one is restored by the other.
 */
#include "files/path_bytes.h"

#include <cstddef>

#include "text/utf8_text.h"

namespace updater {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool IsEscapedByte(char16_t unit) {
  return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF;
}

}  // namespace

QString PathFromBytes(std::string_view bytes) {
  if (IsValidUtf8(bytes)) {  // the usual case
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }
  QString path;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = Utf8SequenceLength(bytes, at);
    if (length == 0) {
      // Where char is signed, byte 0xE9 without the unsigned cast would give 0xDBE9, a high
      // surrogate, instead of 0xDCE9.
      path += QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[at])));
      ++at;
    } else {
      path += QString::fromUtf8(bytes.data() + at, static_cast<qsizetype>(length));
      at += length;
    }
  }
  return path;
}

std::string PathBytes(const QString& path) {
  std::string bytes;
  qsizetype runStart = 0;
  const auto flushRun = [&](qsizetype end) {
    bytes += path.mid(runStart, end - runStart).toStdString();
  };
  for (qsizetype at = 0; at < path.size(); ++at) {
    const char16_t unit = path[at].unicode();
    // U+10080 is stored as D800 DC80; that DC80 is half a character and must stay in the run, not
    // become byte 0x80.
    const bool pairsWithHigh = at > 0 && path[at - 1].isHighSurrogate();
    if (!IsEscapedByte(unit) || pairsWithHigh) continue;
    flushRun(at);
    bytes += static_cast<char>(unit - kEscapeBase);
    runStart = at + 1;
  }
  // Text after the last escape, or a path without escapes, is only written here.
  flushRun(path.size());
  return bytes;
}

}  // namespace updater
