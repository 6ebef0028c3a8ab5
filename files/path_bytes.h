#pragma once
// A path's bytes, as a POSIX file system holds them, carried in a QString
// without loss. A valid UTF-8 sequence stands for the character it encodes;
// every other byte (a name need not be UTF-8, whatever the locale says) is
// carried as the lone low surrogate U+DC80 to U+DCFF, which no decoded text
// holds. Windows names are UTF-16 already; there the bytes are their UTF-8.

#include <QString>
#include <string>
#include <string_view>

namespace updater {

QString PathFromBytes(std::string_view bytes);

std::string PathBytes(const QString& path);

}  // namespace updater
