#pragma once
// Whether an add-on data file lists members: read from the start of the file
// that an export is about to replace, so that an empty member list does not
// overwrite a file with members unasked.

#include <cstddef>
#include <string_view>

namespace updater {

// How much of an existing file is looked at: the member table comes first in
// the export's own text, so its first entry lies within the first line or two.
inline constexpr std::size_t kMemberTableLookAhead = 64 * 1024;

// True when `fileStart` holds the line "QuorvaneUsers = {" (blanks around the
// "=" and the "{" as Lua allows them) and the table it opens does not close at
// once: its first entry is there, or the text ends before the table does. A
// text without that table lists no members.
bool ListsMembers(std::string_view fileStart);

}  // namespace updater
