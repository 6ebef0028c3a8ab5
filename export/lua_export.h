#pragma once
// The add-on's data file: a Lua chunk assigning the member table and the
// bidding settings table.

#include <QString>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "export/exported_members.h"
#include "files/file_saver.h"
#include "settings/bid_settings.h"
#include "standings/member_row.h"

namespace updater {

// Whether the export takes `text` as a numeric field's value: the locale
// number reading accepts it.
bool IsBidNumber(std::string_view text, char decimalSeparator);

// The first of the five numeric fields, in their order, whose text is no
// IsBidNumber; nullptr when all five pass.
const BidNumberField* FirstFieldNotANumber(const BidSettings& settings, char decimalSeparator);

// A number text as a Lua numeral: the locale separator written as '.', a
// leading plus sign left out, everything else (blanks included) as typed.
std::string LuaNumeral(std::string_view typed, char decimalSeparator);

// A byte and the text that stands for it.
struct ByteEscape {
  char byte;
  std::string_view text;
};

// Appends `text` with each byte that `escapes` lists replaced by its text.
void AppendEscaped(std::string& out, std::string_view text, std::span<const ByteEscape> escapes);

// Appends a member name as the body of a Lua string literal: each backslash
// doubled, a double quote as \", CR as \r and LF as \n.
void AppendLuaNameLiteral(std::string& out, std::string_view name);

// The whole file: n + 13 lines, each ended by CR LF.
std::string BuildLuaExport(const std::vector<MemberRow>& rows, const BidSettings& settings,
                           char decimalSeparator);

// Raised when the chosen file cannot be saved, with SavedFile::kAddOnData and
// the path as given: the stage kCreate when it cannot be created or is not a
// regular file, kWrite for a failure once writing has begun. The front ends
// word it "Cannot create file <path>" or "Cannot write file <path>".
class EFCreateError : public EFileSaveError {
 public:
  using EFileSaveError::EFileSaveError;
};

// Saves `bytes` as the whole file (files/file_saver.h), so an existing file is
// either replaced whole or left as it was; it keeps its owner, group and mode,
// and a symbolic link is written through to its target. Throws EFCreateError.
void SaveFileReplacing(const QString& path, std::string_view bytes);

// The member table of the file at `path` that an export would replace
// (export/exported_members.h), read through links as the save follows them. A
// missing file has no members; of a file that is no regular file, cannot be
// read or is larger than kMemberFileCap, it is not known.
MemberFile ReadFileMembers(const QString& path);

}  // namespace updater
