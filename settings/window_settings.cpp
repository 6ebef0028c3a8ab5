#include "settings/window_settings.h"

#include <QDir>

#include "settings/ini_file.h"

namespace updater {
namespace {

constexpr std::string_view kSection = "Config";

// The keys are read and written in this order: the address, the bid fields'
// texts, the switch of the points' decimals, the bid fields' switches.
constexpr std::string_view kUrlKey = "Url";
constexpr std::string_view kAllowFloatsKey = "AllowFloats";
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
  settings.url = ini.ReadString(kSection, kUrlKey, kDefaultUrl);
  for (const BidNumberField& field : kBidNumberFields)
    settings.*field.text = ini.ReadString(kSection, field.iniKey, field.fallback);
  settings.allowFloats = ini.ReadBool(kSection, kAllowFloatsKey, false);
  for (const BidSwitchField& field : kBidSwitchFields)
    settings.*field.ticked = ini.ReadBool(kSection, field.iniKey, field.fallback);
  settings.exportFile = ini.ReadString(kSection, kExportFileKey, "");
  return settings;
}

void SaveSettings(const QString& iniPath, const WindowSettings& settings) {
  IniText ini(ReadFileBytesForRewrite(iniPath));
  ini.WriteString(kSection, kUrlKey, settings.url);
  for (const BidNumberField& field : kBidNumberFields)
    ini.WriteString(kSection, field.iniKey, settings.*field.text);
  ini.WriteBool(kSection, kAllowFloatsKey, settings.allowFloats);
  for (const BidSwitchField& field : kBidSwitchFields)
    ini.WriteBool(kSection, field.writtenIniKey, settings.*field.ticked);
  if (!settings.exportFile.empty()) ini.WriteString(kSection, kExportFileKey, settings.exportFile);
  WriteIniFile(iniPath, ini.bytes());
}

}  // namespace updater
