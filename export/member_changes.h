#pragma once
// What an export changes in the member table of the file it replaces: the
// members new to it, those gone from it and those whose points changed, and
// the words that report them after "Exported N members to PATH".

#include <string>
#include <vector>

#include "export/exported_members.h"
#include "standings/member_row.h"

namespace updater {

struct MemberChange {
  std::string name;
  std::string oldPoints;  // empty for a new member
  std::string newPoints;  // empty for a member gone
};

struct MemberChanges {
  // False where there is nothing to compare with: the old file lists no
  // members, or what it lists is not known (MemberFile::Known). The lists
  // are then empty.
  bool compared = false;
  std::vector<MemberChange> added;    // in the new file's order
  std::vector<MemberChange> gone;     // by name, byte for byte: a Lua table has no order
  std::vector<MemberChange> changed;  // in the new file's order
};

// The points of a row as the export's file holds them (LuaNumeral), without
// the blanks around them, which Lua reads between tokens.
std::string WrittenPoints(std::string_view points, char decimalSeparator);

// The changes from the old file's table to the table of the file that
// BuildLuaExport writes for `rows`. Both are compared as Lua holds them: a
// name given twice counts once, with its last points. A member has changed
// when the numeral the new file writes (WrittenPoints), read as Lua reads a
// number, is not equal to the old value as Lua compares them: 5.0 and 0x5
// equal 5, and a value that is no number ("5", a table) equals no points.
// The points in each change are the old value's text (ExportedMembers) and
// the new numeral.
MemberChanges CompareMembers(const MemberFile& old, const std::vector<MemberRow>& rows,
                             char decimalSeparator);

// What follows "Exported N members to PATH": ": 2 new, 1 gone, 5 changed",
// with the parts that count none left out, ": no changes" when all count none,
// and nothing for a first export.
std::string ChangeSummary(const MemberChanges& changes);

// One line per change, the new members first, then those gone, then those
// changed, each list in its own order:
//   "new     Aldric 152"
//   "gone    Bob 10"
//   "changed Cara 5 -> 7"
// Names and points are their bytes, but that a backslash is written \\, a
// zero byte \0, CR \r and LF \n, so that each change stays on its line.
std::vector<std::string> ChangeLines(const MemberChanges& changes);

}  // namespace updater
