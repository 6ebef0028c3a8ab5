#include "settings/ini_file.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "files/file_saver.h"
#include "text/ascii_text.h"
#include "text/decimal_number.h"
#include "text/line_breaks.h"

// Format rules beyond those in the header:
// - A line ends at LF, CR LF or a lone CR; the last line may have no line break.
// - A section line is one whose first non-blank byte is "["; its name runs to the
//   first "]" (or the line's end), blanks around it dropped; text after "]" is
//   ignored. Lines before the first section line belong to no section.
// - A comment line is one whose first non-blank byte is ";". It is never a key,
//   even when it holds "=", and a write leaves it as it is.
// - A key line is any other line with an "="; the name is the text before the
//   first "=". Lines without "=" are ignored.
// - Where a section or a key occurs twice, the first one is read and written.
// - A key added after a line ends with that line's break; other new lines take
//   the file's first line break (CR LF, LF or CR), and a file with no line break
//   yet gets CR LF. Every added line ends with a line break.
// - Names asked for are matched with their blanks dropped, as names in the file
//   are. They must not hold "=", "]" or line breaks.
// - A written value stops before its first CR or LF, so a value can never add
//   lines of its own to the file.

namespace updater {
namespace {

constexpr std::size_t kMaxValueLength = 2047;
constexpr std::string_view kDefaultLineBreak = "\r\n";

struct Line {
  std::size_t begin = 0;
  std::size_t contentEnd = 0;  // where the line break starts, or the text's end
  std::size_t end = 0;         // just after the line break
};

struct SectionSpan {
  Line header;
  std::size_t bodyEnd = 0;  // start of the next section line, or the text's end
};

struct KeyEntry {
  std::string_view name;
  std::string_view value;
};

using ascii::TrimBlanks;

Line LineAt(std::string_view text, std::size_t begin) {
  const std::size_t breakAt = text.find_first_of(kLineBreakBytes, begin);
  if (breakAt == std::string_view::npos) return {begin, text.size(), text.size()};
  return {begin, breakAt, breakAt + LineBreakLength(text, breakAt)};
}

std::string_view ContentOf(std::string_view text, const Line& line) {
  return text.substr(line.begin, line.contentEnd - line.begin);
}

// Section and key names match without regard to ASCII case.
bool NamesMatch(std::string_view a, std::string_view b) { return ascii::EqualNoCase(a, b); }

char FirstNonBlank(std::string_view content) {
  const std::string_view trimmed = TrimBlanks(content);
  return trimmed.empty() ? '\0' : trimmed.front();
}

std::optional<std::string_view> SectionNameOf(std::string_view content) {
  if (FirstNonBlank(content) != '[') return std::nullopt;
  std::string_view name = content.substr(content.find('[') + 1);
  name = name.substr(0, name.find(']'));
  return TrimBlanks(name);
}

std::optional<KeyEntry> KeyEntryOf(std::string_view content) {
  const char first = FirstNonBlank(content);
  if (first == '[' || first == ';') return std::nullopt;
  const std::size_t equals = content.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return KeyEntry{TrimBlanks(content.substr(0, equals)), content.substr(equals + 1)};
}

std::optional<SectionSpan> FindSection(std::string_view text, std::string_view name) {
  std::optional<SectionSpan> found;
  for (std::size_t pos = 0; pos < text.size();) {
    const Line line = LineAt(text, pos);
    if (const auto sectionName = SectionNameOf(ContentOf(text, line))) {
      if (found) {
        found->bodyEnd = line.begin;
        return found;
      }
      if (NamesMatch(*sectionName, TrimBlanks(name))) found = SectionSpan{line, text.size()};
    }
    pos = line.end;
  }
  return found;
}

std::optional<Line> FindKeyLine(std::string_view text, const SectionSpan& section,
                                std::string_view key) {
  for (std::size_t pos = section.header.end; pos < section.bodyEnd;) {
    const Line line = LineAt(text, pos);
    const auto entry = KeyEntryOf(ContentOf(text, line));
    if (entry && NamesMatch(entry->name, TrimBlanks(key))) return line;
    pos = line.end;
  }
  return std::nullopt;
}

// The section's last key line, or its header when it has none: where a new key goes.
Line LastKeyLine(std::string_view text, const SectionSpan& section) {
  Line last = section.header;
  for (std::size_t pos = section.header.end; pos < section.bodyEnd;) {
    const Line line = LineAt(text, pos);
    if (KeyEntryOf(ContentOf(text, line))) last = line;
    pos = line.end;
  }
  return last;
}

// Drops one pair of matching single or double quotes around the value.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

std::string_view LineBreakOf(std::string_view text) {
  const Line first = LineAt(text, 0);
  if (first.contentEnd == first.end) return kDefaultLineBreak;
  return text.substr(first.contentEnd, first.end - first.contentEnd);
}

bool EndsWithLineBreak(std::string_view text) {
  return !text.empty() && IsLineBreakByte(text.back());
}

std::string KeyLineText(std::string_view key, std::string_view value) {
  const std::string_view singleLine = value.substr(0, value.find_first_of(kLineBreakBytes));
  std::string line;
  line.reserve(key.size() + 1 + singleLine.size());
  line.append(key).append("=").append(singleLine);
  return line;
}

// The digits after a "$", "x" or "0x" prefix (x in either case), or nothing
// when the text has no such prefix.
std::optional<std::string_view> HexDigitsOf(std::string_view text) {
  for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
    if (text.starts_with(prefix)) return text.substr(prefix.size());
  }
  return std::nullopt;
}

// Up to eight hex digits, taken as a 32-bit pattern.
std::optional<std::uint32_t> ParseHex32(std::string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : digits) {
    const int digit = ascii::HexValue(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

std::optional<bool> ParseSwitch(std::string_view text) {
  if (const auto hexDigits = HexDigitsOf(text)) {
    const auto pattern = ParseHex32(*hexDigits);
    return pattern ? std::optional<bool>(*pattern != 0) : std::nullopt;
  }
  // An optional sign and decimal digits within the signed 32-bit range.
  const auto number = decimal::Signed<std::int32_t>(text);
  return number ? std::optional<bool>(*number != 0) : std::nullopt;
}

// config.ini is owner-only, and is not followed through a link that another
// user planted in a shared folder.
constexpr FileSavePolicy kIniFileSave{ModeRule::OwnerOnly, LinkRule::RefuseForeignInStickyFolders,
                                      SavedFile::kSettings, PathInMessage::FullNative};

}  // namespace

// The stored value without its blanks and quotes, before any cut.
std::optional<std::string_view> IniText::StoredValue(std::string_view section,
                                                     std::string_view key) const {
  const auto span = FindSection(bytes_, section);
  if (!span) return std::nullopt;
  const auto line = FindKeyLine(bytes_, *span, key);
  if (!line) return std::nullopt;
  return Unquote(TrimBlanks(KeyEntryOf(ContentOf(bytes_, *line))->value));
}

std::string IniText::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  const std::optional<std::string_view> value = StoredValue(section, key);
  return std::string(value ? value->substr(0, kMaxValueLength) : fallback);
}

std::optional<std::string> IniText::ReadWholeString(std::string_view section,
                                                    std::string_view key) const {
  const std::optional<std::string_view> value = StoredValue(section, key);
  if (!value || value->size() > kMaxValueLength) return std::nullopt;
  return std::string(*value);
}

bool IniText::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  return ParseSwitch(ReadString(section, key, "")).value_or(fallback);
}

void IniText::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  const std::string lineBreak(LineBreakOf(bytes_));
  const std::string keyLine = KeyLineText(key, value);
  const auto span = FindSection(bytes_, section);
  if (!span) {
    if (!bytes_.empty() && !EndsWithLineBreak(bytes_)) bytes_ += lineBreak;
    bytes_.append("[").append(section).append("]").append(lineBreak);
    bytes_.append(keyLine).append(lineBreak);
    return;
  }
  if (const auto line = FindKeyLine(bytes_, *span, key)) {
    // The key keeps the spelling it has in the file, as the profile functions do.
    const std::string_view ownName = KeyEntryOf(ContentOf(bytes_, *line))->name;
    bytes_.replace(line->begin, line->contentEnd - line->begin, KeyLineText(ownName, value));
    return;
  }
  const Line anchor = LastKeyLine(bytes_, *span);
  const std::string anchorBreak = bytes_.substr(anchor.contentEnd, anchor.end - anchor.contentEnd);
  // The new line ends as the line before it does: another break could join
  // the next line's (a lone CR before an empty LF line reads as one CR LF).
  bytes_.insert(anchor.end,
                anchorBreak.empty() ? lineBreak + keyLine + lineBreak : keyLine + anchorBreak);
}

// Every line of the key goes: a hand-edited file may hold it twice, and a
// read would then find the second.
void IniText::DeleteKey(std::string_view section, std::string_view key) {
  while (const auto span = FindSection(bytes_, section)) {
    const auto line = FindKeyLine(bytes_, *span, key);
    if (!line) return;
    bytes_.erase(line->begin, line->end - line->begin);
  }
}

void IniText::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

// A read drops one pair of quotes, and with them only the blanks outside them.
bool IniText::WriteStringExactly(std::string_view section, std::string_view key,
                                 std::string_view value) {
  IniText written(bytes_);
  written.WriteString(section, key, std::string("\"").append(value).append("\""));
  if (written.ReadWholeString(section, key) != value) return false;
  bytes_ = std::move(written.bytes_);
  return true;
}

std::string ReadFileBytes(const QString& path) {
  FileContent content = ReadFileWhole(path, kIniFileSave.links);
  return content.state == FileContent::State::Read ? std::move(content.bytes) : std::string();
}

std::string ReadFileBytesForRewrite(const QString& path) {
  FileContent content = ReadFileWhole(path, kIniFileSave.links);
  if (content.state == FileContent::State::Unreadable)
    throw EIniFileException(CannotCreate(path, kIniFileSave));
  return std::move(content.bytes);
}

void WriteIniFile(const QString& path, std::string_view bytes) {
  SaveFileWholeOrThrow<EIniFileException>(path, bytes, kIniFileSave);
}

}  // namespace updater
