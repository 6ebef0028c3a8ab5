#include "settings/window_settings.h"

#include <QDir>

#include "settings/ini_file.h"

namespace updater {
namespace {

constexpr std::string_view kSection = "Config";

struct TextKey {
  std::string_view name;
  std::string WindowSettings::*field;
  std::string_view fallback;
};

// The ninth switch is read as "AutoUpdateDkps" but written as "AutoUpdatedkps";
// names match without regard to case, so both denote the same entry.
struct SwitchKey {
  std::string_view readName;
  std::string_view writtenName;
  bool WindowSettings::*field;
  bool fallback;
};

// Both tables are in the order in which the keys are read and written; the
// text keys all come before the switches.
constexpr TextKey kTextKeys[] = {
    {"Url", &WindowSettings::url, kDefaultUrl}, {"Min", &WindowSettings::minBid, "0"},
    {"Max", &WindowSettings::maxBid, "9999"},   {"Take", &WindowSettings::take, "0"},
    {"Timer", &WindowSettings::timer, "0"},     {"TimerBid", &WindowSettings::timerBid, "0"},
};

constexpr SwitchKey kSwitchKeys[] = {
    {"AllowFloats", "AllowFloats", &WindowSettings::allowFloats, false},
    {"UseWebDkps", "UseWebDkps", &WindowSettings::useWebDkps, true},
    {"AutoUpdateDkps", "AutoUpdatedkps", &WindowSettings::autoUpdateDkps, true},
    {"SecretBids", "SecretBids", &WindowSettings::secretBids, false},
};

constexpr std::string_view kExportFileKey = "ExportFile";

}  // namespace

QString ConfigDirFrom(const QString& currentDir) {
  QString dir = QDir::toNativeSeparators(currentDir);
  if (!dir.endsWith(u'\\') && !dir.endsWith(u'/')) dir += QDir::separator();
  return dir;
}

WindowSettings LoadSettings(const QString& iniPath) {
  const IniText ini(ReadFileBytes(iniPath));
  WindowSettings settings;
  for (const TextKey& key : kTextKeys) {
    settings.*key.field = ini.ReadString(kSection, key.name, key.fallback);
  }
  for (const SwitchKey& key : kSwitchKeys) {
    settings.*key.field = ini.ReadBool(kSection, key.readName, key.fallback);
  }
  settings.exportFile = ini.ReadWholeString(kSection, kExportFileKey).value_or("");
  return settings;
}

void SaveSettings(const QString& iniPath, const WindowSettings& settings) {
  IniText ini(ReadFileBytesForRewrite(iniPath));
  for (const TextKey& key : kTextKeys) {
    ini.WriteString(kSection, key.name, settings.*key.field);
  }
  for (const SwitchKey& key : kSwitchKeys) {
    ini.WriteBool(kSection, key.writtenName, settings.*key.field);
  }
  // A path that would not come back whole is not remembered, and neither is
  // the one before it: --export must never write to a file other than the
  // one exported last, so it then asks for a file instead.
  if (!settings.exportFile.empty() &&
      !ini.WriteStringExactly(kSection, kExportFileKey, settings.exportFile))
    ini.DeleteKey(kSection, kExportFileKey);
  WriteIniFile(iniPath, ini.bytes());
}

}  // namespace updater
