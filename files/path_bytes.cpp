#include "files/path_bytes.h"

#include <cstddef>

namespace updater {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool IsEscapedByte(char16_t unit) {
  return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF;
}

// The length a UTF-8 sequence has by its lead byte; 0 for a byte no sequence
// starts with.
std::size_t LengthByLeadByte(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The valid sequence at the text's start as one character, or nothing. Qt's
// decoder refuses overlong forms, surrogates and what lies beyond U+10FFFF;
// it replaces them, so a sequence is valid where it encodes back to itself.
QString CharacterAtStart(std::string_view bytes) {
  const std::size_t length = LengthByLeadByte(static_cast<unsigned char>(bytes.front()));
  if (length == 0 || length > bytes.size()) return {};
  const QByteArray sequence(bytes.data(), static_cast<qsizetype>(length));
  const QString character = QString::fromUtf8(sequence);
  return character.toUtf8() == sequence ? character : QString();
}

}  // namespace

QString PathFromBytes(std::string_view bytes) {
  const QByteArray whole(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QString path = QString::fromUtf8(whole);
  if (path.toUtf8() == whole) return path;  // the usual case: all of it UTF-8
  path.clear();
  while (!bytes.empty()) {
    const QString character = CharacterAtStart(bytes);
    if (character.isEmpty()) {
      path += QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes.front())));
      bytes.remove_prefix(1);
    } else {
      path += character;
      bytes.remove_prefix(static_cast<std::size_t>(character.toUtf8().size()));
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
    const bool pairsWithHigh = at > 0 && path[at - 1].isHighSurrogate();
    if (!IsEscapedByte(unit) || pairsWithHigh) continue;
    flushRun(at);
    bytes += static_cast<char>(unit - kEscapeBase);
    runStart = at + 1;
  }
  flushRun(path.size());
  return bytes;
}

}  // namespace updater
