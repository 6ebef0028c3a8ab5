#pragma once
// Bytes the program keeps (names, points, settings values) decoded from the
// locale's 8-bit encoding, only to be shown.

#include <QString>
#include <string_view>

namespace updater {

inline QString Decoded(std::string_view bytes) {
  return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace updater
