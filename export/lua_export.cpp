#include "export/lua_export.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "files/file_reading.h"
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

// The bytes that a Lua string literal cannot hold as they are. Character
// references in either reader may give the quote and the line breaks.
constexpr ByteEscape kLuaLiteralEscapes[] = {
    {'\\', "\\\\"}, {'"', "\\\""}, {'\r', "\\r"}, {'\n', "\\n"}};

// The escape of `byte`, or nothing for a byte that stays as it is.
std::string_view EscapeIn(std::span<const ByteEscape> escapes, char byte) {
  for (const ByteEscape& escape : escapes)
    if (escape.byte == byte) return escape.text;
  return {};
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
constexpr FileSavePolicy kLuaFileSave{ModeRule::Usual, LinkRule::FollowAny, SavedFile::kAddOnData,
                                      PathInMessage::AsGiven};

// The file's bytes a piece at a time, up to kMemberFileCap: a file that grows
// beyond it as it is read is too large.
class FilePieces : public ChunkPieces {
 public:
  explicit FilePieces(native::File& file) : file_(file), buffer_(kPiece) {}

  std::string_view Next() noexcept override {
    const std::optional<std::size_t> got = file_.ReadSome(buffer_.data(), buffer_.size());
    if (!got) {
      failed_ = true;
      return {};
    }
    read_ += *got;
    if (read_ > kMemberFileCap) {
      tooLarge_ = true;
      return {};
    }
    return {buffer_.data(), *got};
  }

  bool Failed() const { return failed_; }
  bool TooLarge() const { return tooLarge_; }

 private:
  static constexpr std::size_t kPiece = std::size_t{1} << 16;
  native::File& file_;
  std::vector<char> buffer_;
  std::uint64_t read_ = 0;
  bool failed_ = false;
  bool tooLarge_ = false;
};

MemberFile NotRead(MemberFile::State state) {
  MemberFile file;
  file.state = state;
  return file;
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

void AppendEscaped(std::string& out, std::string_view text, std::span<const ByteEscape> escapes) {
  // Copied a run of plain bytes at a time: a hostile page's name can be
  // hundreds of megabytes long.
  while (true) {
    const auto special = std::find_if(text.begin(), text.end(), [escapes](char byte) {
      return !EscapeIn(escapes, byte).empty();
    });
    const auto plainBytes = static_cast<std::size_t>(special - text.begin());
    out.append(text.substr(0, plainBytes));
    if (plainBytes == text.size()) return;
    out += EscapeIn(escapes, text[plainBytes]);
    text.remove_prefix(plainBytes + 1);
  }
}

void AppendLuaNameLiteral(std::string& out, std::string_view name) {
  AppendEscaped(out, name, kLuaLiteralEscapes);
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
  OpenedFile opened = OpenFileForReading(path, kLuaFileSave.links);
  if (opened.state == FileContent::State::Missing) return {};
  if (opened.state != FileContent::State::Read) return NotRead(MemberFile::State::kUnreadable);
  // The size is told before a byte is read: a large file costs nothing.
  const std::optional<std::uint64_t> size = opened.file.Size();
  if (!size) return NotRead(MemberFile::State::kUnreadable);
  if (*size > kMemberFileCap) return NotRead(MemberFile::State::kTooLarge);
  FilePieces pieces(opened.file);
  MemberFile members = RunMemberFile(pieces);
  if (pieces.Failed()) return NotRead(MemberFile::State::kUnreadable);
  if (pieces.TooLarge()) return NotRead(MemberFile::State::kTooLarge);
  return members;
}

}  // namespace updater
