#pragma once
// Bytes the program keeps (names, points, settings values, the export's text)
// decoded only to be shown. Names are UTF-8 after the name transcoding, while
// bytes it leaves alone are single 8-bit characters: each run of valid UTF-8
// shows as what it encodes, and every other byte as its Windows-1252 character.
// The same on every platform, whatever the system's 8-bit encoding.

#include <QString>
#include <string_view>

namespace updater {

QString Decoded(std::string_view bytes);

}  // namespace updater
