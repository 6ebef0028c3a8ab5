#pragma once
// The member table of an add-on data file as the add-on sees it: the file
// that an export is about to replace is run by Lua 5.4 itself, in a sandbox
// (export/lua_sandbox.h), and what the global QuorvaneUsers holds afterwards
// is its members. It tells whether the file lists members, so that an empty
// member list does not overwrite it unasked, and the members and points it
// held, so that the export can say what changed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/lua_sandbox.h"
#include "export/name_index.h"

namespace updater {

// The entries of the table, in the order in which Lua's lua_next gives them.
class ExportedMembers {
 public:
  struct Member {
    std::string_view name;
    // The value as the summary shows it: a number as Lua's tostring writes
    // it ("16", "5.0"), a string in double quotes, true or false, and any
    // other value by its type's name in parentheses ("(table)").
    std::string_view points;
    LuaValue value;
  };

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  Member operator[](std::size_t member) const;

  // The number of the member called `name`, or nothing.
  std::optional<std::size_t> Find(std::string_view name) const;

  void Append(std::string_view name, std::string_view points, const LuaValue& value);
  // Makes Find find every member appended.
  void IndexNames();

 private:
  // The name's bytes in bytes_, then the points' bytes.
  struct Entry {
    std::uint64_t at;
    std::uint32_t nameSize;
    std::uint32_t pointsSize;
    LuaValue value;
  };

  std::string_view NameOf(std::uint32_t entry) const;

  std::string bytes_;
  std::vector<Entry> entries_;
  NameIndex index_;
};

// The largest file that is run: twice the download's cap, as an export of a
// page at the cap writes at most about twice its size, names' escapes included.
inline constexpr std::uint64_t kMemberFileCap = std::uint64_t{512} << 20;

struct MemberFile {
  enum class State {
    kRead,                 // Lua ran it: `members` are what QuorvaneUsers holds
    kMissing,              // there is no file: no members
    kUnreadable,           // not a regular file, or it cannot be opened or read
    kTooLarge,             // larger than kMemberFileCap, and not read
    kNotLoaded,            // Lua cannot load it: `luaMessage` says why
    kFailed,               // an error as it ran: `luaMessage` says which
    kOutOfMemory,          // it needs more memory than the sandbox gives
    kTooManyInstructions,  // it runs more instructions than the sandbox allows
    kTooLong,              // it runs longer than the sandbox allows
  };
  State state = State::kMissing;
  // Empty unless kRead. A global QuorvaneUsers that is no table lists none;
  // of a table, each entry with a string key is a member.
  ExportedMembers members;
  std::string luaMessage;

  // Whether the members are known: the file is missing or Lua ran it. Of any
  // other file it is not known whether it lists members.
  bool Known() const { return state == State::kRead || state == State::kMissing; }
};

// Runs the chunk that `pieces` gives as luaL_loadfile loads a file's text (a
// byte-order mark and a first line for the shell left out), in a sandbox
// with kMemberFileLimits.
MemberFile RunMemberFile(ChunkPieces& pieces);

// The same for a file's whole text.
MemberFile ReadMemberFile(std::string_view text);

}  // namespace updater
