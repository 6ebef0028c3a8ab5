#pragma once
// The window's ten values as kept in config.ini, section "Config": the
// bidding settings under the keys "Min", "Max", "Take", "Timer", "TimerBid",
// "UseWebDkps", "AutoUpdatedkps" (read as "AutoUpdateDkps") and
// "SecretBids", and these two; and the path of the last file exported, key
// "ExportFile".

#include <QString>
#include <string>

#include "settings/bid_settings.h"

namespace updater {

struct WindowSettings : BidSettings {
  std::string url;           // Edit1, key "Url"
  bool allowFloats = false;  // CheckBox1, key "AllowFloats"
  // The last file exported to, as UTF-8 (the bytes of a name that is no
  // UTF-8 as they are). Saved: empty when this run exported nothing, and then
  // the key stays as the file has it at the save, which another window may
  // have written meanwhile. Loaded: empty where the key is missing or its
  // value is longer than a read gives back whole.
  std::string exportFile;  // key "ExportFile"
  bool operator==(const WindowSettings&) const = default;
};

// The address used when the file has no "Url".
inline constexpr const char* kDefaultUrl = "http://www.example.com/dkp/listmembers.php";

// The directory of config.ini: `currentDir` in native separators, with one
// separator appended unless it already ends in "\" or "/".
QString ConfigDirFrom(const QString& currentDir);

// Reads the ten keys in order with their defaults, and "ExportFile"; never fails.
WindowSettings LoadSettings(const QString& iniPath);

// Writes the ten keys in order into the file, then "ExportFile" when it is
// not empty, keeping everything else in it, in one save that keeps the old
// file whole when it fails. "ExportFile" is written in quotes so that it
// reads back byte for byte; a path that could not come back whole (a line
// break, more than a read gives) leaves the key as it was. Throws
// EIniFileException (settings/ini_file.h).
void SaveSettings(const QString& iniPath, const WindowSettings& settings);

}  // namespace updater
