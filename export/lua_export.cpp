#include "export/lua_export.h"

#include <QFileInfo>
#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "files/file_saver.h"
#include "standings/locale_number.h"

namespace updater {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

void AppendLine(std::string& out, std::string_view text) {
  out += text;
  out += kLineEnd;
}

// TAB ["key"] = value,   (the key put in its Lua form by `appendKey`, the
// value already a Lua numeral)
template <typename AppendKey>
void AppendEntryWith(std::string& out, AppendKey appendKey, std::string_view value) {
  out += "\t[\"";
  appendKey(out);
  out += "\"] = ";
  out += value;
  out += ',';
  out += kLineEnd;
}

void AppendEntry(std::string& out, std::string_view key, std::string_view value) {
  AppendEntryWith(
      out, [key](std::string& text) { text += key; }, value);
}

// Fixed text plus, per row, the entry's punctuation and its two texts; names
// with backslashes may grow the string once more, which stays linear.
std::size_t EstimatedSize(const std::vector<MemberRow>& rows) {
  constexpr std::size_t kFixedText = 400;
  constexpr std::size_t kEntryPunctuation = 11;
  std::size_t size = kFixedText;
  for (const MemberRow& row : rows) {
    size += row.name.size() + row.points.size() + kEntryPunctuation;
  }
  return size;
}

// The escape of a byte that a Lua string literal cannot hold as it is, or
// nothing for a byte it holds plain. Character references in either reader
// may give the quote and the line breaks.
constexpr std::string_view EscapeOf(char byte) {
  switch (byte) {
    case '\\':
      return "\\\\";
    case '"':
      return "\\\"";
    case '\r':
      return "\\r";
    case '\n':
      return "\\n";
    default:
      return {};
  }
}

void AppendUsersTable(std::string& out, const std::vector<MemberRow>& rows, char decimalSeparator) {
  AppendLine(out, "QuorvaneUsers = {");
  for (const MemberRow& row : rows) {
    AppendEntryWith(
        out, [&row](std::string& text) { AppendLuaNameLiteral(text, row.name); },
        LuaNumeral(row.points, decimalSeparator));
  }
  AppendLine(out, "}");
}

void AppendConfigTable(std::string& out, const BidSettings& settings, char decimalSeparator) {
  AppendLine(out, "QuorvaneConfig = {");
  for (const BidNumberField& field : kBidNumberFields)
    AppendEntry(out, field.luaKey, LuaNumeral(settings.*field.text, decimalSeparator));
  for (const BidSwitchField& field : kBidSwitchFields)
    AppendEntry(out, field.luaKey, settings.*field.ticked ? "1" : "0");
  AppendLine(out, "}");
}

// The file the user chose; links to it are followed, since the user picked it.
constexpr FileSavePolicy kLuaFileSave{ModeRule::Usual, LinkRule::FollowAny, "Cannot create file",
                                      "Cannot write file", PathInMessage::AsGiven};

// The file that an export would replace, up to one byte beyond the cap;
// nothing when it is missing or cannot be read. A read of the start takes
// room for all it may read at once, so a file within the cap is read whole.
std::optional<std::string> ReplacedFileText(const QString& path) {
  const bool withinCap = QFileInfo(path).size() <= static_cast<qint64>(kMemberFileCap);
  FileContent file = withinCap ? ReadFileWhole(path, kLuaFileSave.links)
                               : ReadFileStart(path, kLuaFileSave.links, kMemberFileCap + 1);
  if (file.state != FileContent::State::Read) return std::nullopt;
  return std::move(file.bytes);
}

}  // namespace

bool IsBidNumber(std::string_view text, char decimalSeparator) {
  return TryReadLocaleNumber(text, decimalSeparator).has_value();
}

const BidNumberField* FirstFieldNotANumber(const BidSettings& settings, char decimalSeparator) {
  const auto* refused = std::find_if(std::begin(kBidNumberFields), std::end(kBidNumberFields),
                                     [&](const BidNumberField& field) {
                                       return !IsBidNumber(settings.*field.text, decimalSeparator);
                                     });
  return refused == std::end(kBidNumberFields) ? nullptr : refused;
}

std::string LuaNumeral(std::string_view typed, char decimalSeparator) {
  std::string numeral(typed);
  // Lua has no unary plus; the sign may follow leading blanks.
  const std::size_t signPos = numeral.find_first_not_of(' ');
  if (signPos != std::string::npos && numeral[signPos] == '+') {
    numeral.erase(signPos, 1);
  }
  std::replace(numeral.begin(), numeral.end(), decimalSeparator, '.');
  return numeral;
}

void AppendLuaNameLiteral(std::string& out, std::string_view name) {
  // Copied a run of plain bytes at a time: a hostile page's name can be
  // hundreds of megabytes long.
  while (true) {
    const auto special =
        std::find_if(name.begin(), name.end(), [](char byte) { return !EscapeOf(byte).empty(); });
    const auto plainBytes = static_cast<std::size_t>(special - name.begin());
    out.append(name.substr(0, plainBytes));
    if (plainBytes == name.size()) return;
    out += EscapeOf(name[plainBytes]);
    name.remove_prefix(plainBytes + 1);
  }
}

std::string BuildLuaExport(const std::vector<MemberRow>& rows, const BidSettings& settings,
                           char decimalSeparator) {
  std::string out;
  out.reserve(EstimatedSize(rows));
  AppendUsersTable(out, rows, decimalSeparator);
  AppendLine(out, "");
  AppendConfigTable(out, settings, decimalSeparator);
  return out;
}

void SaveFileReplacing(const QString& path, std::string_view bytes) {
  SaveFileWholeOrThrow<EFCreateError>(path, bytes, kLuaFileSave);
}

MemberFile ReadFileMembers(const QString& path) {
  const std::optional<std::string> text = ReplacedFileText(path);
  if (!text) return {};
  MemberFile members = ReadMemberFile(std::string_view(*text).substr(0, kMemberFileCap));
  members.complete = members.complete && text->size() <= kMemberFileCap;
  return members;
}

}  // namespace updater
