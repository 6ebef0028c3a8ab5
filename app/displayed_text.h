#pragma once
// Bytes the program keeps (names, points, settings values) decoded from the
// locale's 8-bit encoding, only to be shown.

#include <QString>
#include <string>

namespace updater {

inline QString Decoded(const std::string& bytes) {
  return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace updater
