#pragma once
// The member table of an add-on data file as Lua reads the file: read from the
// file that an export is about to replace, to tell whether it lists members,
// so that an empty member list does not overwrite it unasked, and to tell the
// members and points it held, so that the export can say what changed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/name_index.h"

namespace updater {

// Members in the order in which their names first appear; a name given again
// takes the later points, as in the Lua table.
class ExportedMembers {
 public:
  struct Member {
    std::string_view name;
    std::string_view points;
  };

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  Member operator[](std::size_t member) const;

  // The number of the member called `name`, or nothing.
  std::optional<std::size_t> Find(std::string_view name) const;

  // How the reader fills the table (exported_members.cpp).
  class Builder;

 private:
  // The name's bytes in bytes_, then the points' bytes.
  struct Entry {
    std::uint64_t at;
    std::uint32_t nameSize;
    std::uint32_t pointsSize;
  };
  static constexpr std::uint64_t kFolded = ~std::uint64_t{0};

  std::string_view NameOf(std::uint32_t entry) const;
  void Clear();
  void Append(std::string_view name, std::string_view points);
  void IndexNames();

  std::string bytes_;
  std::vector<Entry> entries_;
  NameIndex index_;
};

struct MemberFile {
  // The table of the chunk's last assignment to the global QuorvaneUsers
  // among its own statements (those in its blocks too, which may run; not
  // those in a function), when that assignment is a table constructor: each field
  // keyed by a string ("["name"] = ", or "name = ") is a member. Its points
  // are a numeral's text, with "-" before it for a negative one, or for any
  // other value the value's text in the file. Other fields are no members.
  ExportedMembers members;
  // Whether the whole text was read without a fault that keeps Lua from
  // loading it, as far as the reader tells: a lexical error, a bracket or
  // block that does not close or closes what is not open, a table field out
  // of place. The members read before a fault stay.
  bool complete = false;
};

// Reads `text` as luaL_loadfile reads a file: a byte-order mark, blanks, line
// breaks and comments may stand before the table and between its tokens, and
// the table may come anywhere in the chunk. A name inside a string, a comment,
// a function or another table is not the global's; one in a block that may
// not run ("if false then") is, so that the guard rather asks.
MemberFile ReadMemberFile(std::string_view text);

}  // namespace updater
