#pragma once
// Bytes the program keeps (names, points, settings values, the export's text)
// decoded only to be shown. Texts that may mix UTF-8 and 8-bit bytes (settings
// values, the export's text, messages): each run of valid UTF-8 shows as what
// it encodes, and every other byte as its Windows-1252 character. The same on
// every platform, whatever the system's 8-bit encoding.

#include <QString>
#include <string_view>

namespace updater {

QString Decoded(std::string_view bytes);

}  // namespace updater
