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
  // False for a first export, which has nothing to compare with: the old
  // file listed no members, or its table was not read whole (not there, not
  // Lua, too large). The lists are then empty.
  bool compared = false;
  std::vector<MemberChange> added;    // in the new file's order
  std::vector<MemberChange> gone;     // in the old file's order
  std::vector<MemberChange> changed;  // in the new file's order
};

// The points of a row as the export's file holds them (LuaNumeral), without
// the blanks around them, which Lua reads between tokens.
std::string WrittenPoints(std::string_view points, char decimalSeparator);

// The changes from the old file's table to the table of the file that
// BuildLuaExport writes for `rows`. Both are compared as Lua reads them: a
// name given twice counts once, with its last points. A member has changed
// when the numeral the new file writes (WrittenPoints) differs from the old
// file's text for it; the points in each change are those texts.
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
// Names are the members' bytes; no line has a line end.
std::vector<std::string> ChangeLines(const MemberChanges& changes);

}  // namespace updater
