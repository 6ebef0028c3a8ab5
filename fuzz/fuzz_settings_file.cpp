// Saves the window's ten values and the exported file's path into any
// config.ini and reads them back. The values must come back (text values cut
// at 2047 bytes; an empty path writes no key, so the file's own path comes
// back), every line of the file that is not a key line of section Config must
// still be there in the same order, and saving the same values again must not
// change the file.
//
// Input: the eleven values are taken first, the rest is the file's bytes.

#include <fuzzer/FuzzedDataProvider.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_lines.h"
#include "settings/ini_file.h"
#include "settings/window_settings.h"

namespace {

using updater::WindowSettings;

constexpr std::size_t kMaxReadLength = 2047;
constexpr std::array<std::string_view, 11> kKeyNames = {
    "url",       "min",         "max",        "take",           "timer",
    "timerbid",  "allowfloats", "usewebdkps", "autoupdatedkps", "secretbids",
    "exportfile"};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string Lowered(std::string_view s) {
  std::string lowered(s);
  for (char& c : lowered) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lowered;
}

// A value as the window can hold it and the file gives it back unchanged: no
// line breaks, no blanks or quotes at either end. Some are made long enough
// to be cut on reading.
std::string ValueFrom(FuzzedDataProvider& input) {
  std::string value = input.ConsumeRandomLengthString(64);
  std::erase_if(value, [](char c) { return c == '\r' || c == '\n'; });
  if (input.ConsumeBool() && !value.empty()) {
    const std::string unit = value;
    while (value.size() <= kMaxReadLength) value += unit;
  }
  auto isEdge = [](char c) { return IsBlank(c) || c == '"' || c == '\''; };
  while (!value.empty() && isEdge(value.back())) value.pop_back();
  const auto first = std::find_if_not(value.begin(), value.end(), isEdge);
  value.erase(value.begin(), first);
  return value;
}

WindowSettings SettingsFrom(FuzzedDataProvider& input) {
  WindowSettings settings;
  for (std::string* text : {&settings.url, &settings.minBid, &settings.maxBid, &settings.take,
                            &settings.timer, &settings.timerBid, &settings.exportFile}) {
    *text = ValueFrom(input);
  }
  for (bool* ticked : {&settings.allowFloats, &settings.useWebDkps, &settings.autoUpdateDkps,
                       &settings.secretBids}) {
    *ticked = input.ConsumeBool();
  }
  return settings;
}

// What reading the file back gives after `settings` were saved over a file
// that held `before`.
// The export file comes back byte for byte, or, where it could not (a line
// break in it, or longer than a read gives), is not remembered at all; without
// an export the file keeps the one it had.
WindowSettings AsReadBack(WindowSettings settings, const WindowSettings& before) {
  std::string& exportFile = settings.exportFile;
  if (exportFile.empty()) {
    exportFile = before.exportFile;
  } else if (exportFile.find_first_of("\r\n") != std::string::npos ||
             exportFile.size() > kMaxReadLength) {
    exportFile.clear();
  }
  for (std::string* text : {&settings.url, &settings.minBid, &settings.maxBid, &settings.take,
                            &settings.timer, &settings.timerBid}) {
    text->resize(std::min(text->size(), kMaxReadLength));
  }
  return settings;
}

using updater::fuzz::SplitLines;

bool IsSectionLine(std::string_view line) { return TrimBlanks(line).starts_with('['); }

bool IsConfigSection(std::string_view line) {
  std::string_view name = line.substr(line.find('[') + 1);
  name = name.substr(0, name.find(']'));
  return Lowered(TrimBlanks(name)) == "config";
}

// A line that the save may replace: a key line of a section Config whose
// name is one of the ten keys.
bool IsReplaceableKeyLine(std::string_view line) {
  const std::string_view trimmed = TrimBlanks(line);
  const std::size_t equals = line.find('=');
  if (trimmed.starts_with(';') || equals == std::string_view::npos) return false;
  const std::string name = Lowered(TrimBlanks(line.substr(0, equals)));
  return std::find(kKeyNames.begin(), kKeyNames.end(), name) != kKeyNames.end();
}

std::vector<std::string_view> KeptLines(std::string_view text) {
  std::vector<std::string_view> kept;
  bool inConfig = false;
  for (const std::string_view line : SplitLines(text)) {
    if (IsSectionLine(line)) {
      inConfig = IsConfigSection(line);
    } else if (inConfig && IsReplaceableKeyLine(line)) {
      continue;
    }
    kept.push_back(line);
  }
  return kept;
}

bool IsSubsequence(const std::vector<std::string_view>& part,
                   const std::vector<std::string_view>& whole) {
  auto at = whole.begin();
  for (const std::string_view line : part) {
    at = std::find(at, whole.end(), line);
    if (at == whole.end()) return false;
    ++at;
  }
  return true;
}

void WriteFile(const QString& path, std::string_view bytes) {
  QFile file(path);
  FUZZ_REQUIRE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  FUZZ_REQUIRE(file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size()));
}

// A folder in memory where there is one, since every save syncs the file.
QString FolderTemplate() {
  const QString base =
      QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm") : QDir::tempPath();
  return base + QStringLiteral("/fuzz_settings_XXXXXX");
}

const QString& IniPath() {
  static QTemporaryDir folder(FolderTemplate());
  static const QString path = folder.filePath(QStringLiteral("config.ini"));
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const WindowSettings settings = SettingsFrom(input);
  const std::string original = input.ConsumeRemainingBytesAsString();
  const QString& path = IniPath();

  WriteFile(path, original);
  const WindowSettings before = updater::LoadSettings(path);
  updater::SaveSettings(path, settings);
  FUZZ_REQUIRE(updater::LoadSettings(path) == AsReadBack(settings, before));

  const std::string saved = updater::ReadFileBytes(path);
  FUZZ_REQUIRE(IsSubsequence(KeptLines(original), SplitLines(saved)));

  updater::SaveSettings(path, settings);
  FUZZ_REQUIRE(updater::ReadFileBytes(path) == saved);
  return 0;
}
