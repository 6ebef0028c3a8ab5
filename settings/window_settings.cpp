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
  settings.exportFile = ini.ReadWholeString(kSection, kExportFileKey).value_or("");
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
  // A path that would not come back whole is not remembered, and neither is
  // the one before it: --export must never write to a file other than the
  // one exported last, so it then asks for a file instead.
  if (!settings.exportFile.empty() &&
      !ini.WriteStringExactly(kSection, kExportFileKey, settings.exportFile))
    ini.DeleteKey(kSection, kExportFileKey);
  WriteIniFile(iniPath, ini.bytes());
}

}  // namespace updater
