/*
 * Works out how an export's rows differ from the member table of the file they replace, and puts
 * the result into words. CompareMembers makes one pass over the rows, parting those that name an
 * old member from those that name a new one, then builds its three lists from that record. Until
 * then members and rows are held by number, so both inputs must stay unchanged during the call.
 * ChangeSummary and ChangeLines need only the finished MemberChanges, which owns its texts.
 */
#include "export/member_changes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "export/lua_export.h"
#include "export/lua_sandbox.h"
#include "export/name_index.h"
#include "text/ascii_text.h"

namespace updater {
namespace {

// The rows whose names the old table lacks: the first row of each such name,
// in row order, and the last row that names it.
class AddedNames {
 public:
  explicit AddedNames(const std::vector<MemberRow>& rows) : rows_(rows) {}

  // A name seen again only moves its last row; a new name takes the next number, which is its
  // place in both vectors. Rows naming A, B, A leave first_ as 0, 1 and last_ as 2, 1.
  void Add(std::uint32_t row) {
    const auto nameOf = [this](std::uint32_t added) { return rows_[first_[added]].name; };
    const auto next = static_cast<std::uint32_t>(first_.size());
    const std::uint32_t added = index_.FindOrAdd(rows_[row].name, next, nameOf);
    if (added != NameIndex::kNone) {
      last_[added] = row;
      return;
    }
    // Pushed only after the look-up: nameOf reads first_ just for numbers the index already holds,
    // so `next` is not read before its row is here.
    first_.push_back(row);
    last_.push_back(row);
  }

  std::size_t size() const { return first_.size(); }
  const MemberRow& First(std::size_t added) const { return rows_[first_[added]]; }
  const MemberRow& Last(std::size_t added) const { return rows_[last_[added]]; }

 private:
  const std::vector<MemberRow>& rows_;
  NameIndex index_;
  // Both vectors are indexed by the entry numbers kept in index_, so they must grow together.
  std::vector<std::uint32_t> first_;
  std::vector<std::uint32_t> last_;
};

// For each old member, the last row that names it; the old members that rows
// name, in the order the rows first name them; and the names the table lacks.
struct RowsMatched {
  std::vector<std::uint32_t> lastRow;
  std::vector<std::uint32_t> named;
  AddedNames added;
};

void MatchRows(const ExportedMembers& old, const std::vector<MemberRow>& rows,
               RowsMatched& matched) {
  // kNone marks a member that no row has named, so a real row number must stay below it.
  matched.lastRow.assign(old.size(), NameIndex::kNone);
  for (std::uint32_t row = 0; row < rows.size(); ++row) {
    const std::optional<std::size_t> member = old.Find(rows[row].name);
    if (!member) {
      matched.added.Add(row);
      continue;
    }
    // Tested before lastRow is set, so a member named by several rows enters `named` once, at its
    // first.
    if (matched.lastRow[*member] == NameIndex::kNone)
      matched.named.push_back(static_cast<std::uint32_t>(*member));
    matched.lastRow[*member] = row;
  }
}

// A backslash as \\, a zero byte as \0, CR as \r and LF as \n, as a Lua
// string literal may write them, so that a text stays on its line.
constexpr ByteEscape kOneLineEscapes[] = {
    {'\\', "\\\\"}, {'\0', "\\0"}, {'\r', "\\r"}, {'\n', "\\n"}};

// "<kind>NAME POINTS", each on one line.
std::string ChangeLine(std::string_view kind, std::string_view name, std::string_view points) {
  std::string line(kind);
  // Backslashes are doubled too, so that a backslash followed by an n in a name still differs from
  // a line feed.
  AppendEscaped(line, name, kOneLineEscapes);
  line += ' ';
  AppendEscaped(line, points, kOneLineEscapes);
  return line;
}

}  // namespace

std::string WrittenPoints(std::string_view points, char decimalSeparator) {
  return std::string(ascii::TrimBlanks(LuaNumeral(points, decimalSeparator)));
}

MemberChanges CompareMembers(const MemberFile& old, const std::vector<MemberRow>& rows,
                             char decimalSeparator) {
  MemberChanges changes;
  if (old.state != MemberFile::State::kRead || old.members.empty()) return changes;
  changes.compared = true;
  RowsMatched matched{{}, {}, AddedNames(rows)};
  MatchRows(old.members, rows, matched);

  // A name's place and its points may come from different rows: with Aldric 5 first and Aldric 7
  // later, one entry is made at the first row's place, with 7.
  for (std::size_t added = 0; added < matched.added.size(); ++added) {
    changes.added.push_back({matched.added.First(added).name,
                             {},
                             WrittenPoints(matched.added.Last(added).points, decimalSeparator)});
  }
  for (std::size_t member = 0; member < old.members.size(); ++member) {
    if (matched.lastRow[member] != NameIndex::kNone) continue;
    const ExportedMembers::Member gone = old.members[member];
    changes.gone.push_back({std::string(gone.name), std::string(gone.points), {}});
  }
  std::sort(changes.gone.begin(), changes.gone.end(),
            [](const MemberChange& a, const MemberChange& b) { return a.name < b.name; });
  NumeralReader numerals;
  for (const std::uint32_t member : matched.named) {
    const ExportedMembers::Member before = old.members[member];
    std::string points = WrittenPoints(rows[matched.lastRow[member]].points, decimalSeparator);
    if (LuaNumbersEqual(before.value, numerals.Read(points))) continue;
    changes.changed.push_back(
        {std::string(before.name), std::string(before.points), std::move(points)});
  }
  return changes;
}

std::string ChangeSummary(const MemberChanges& changes) {
  if (!changes.compared) return {};
  const std::array<std::pair<std::size_t, const char*>, 3> counts = {
      {{changes.added.size(), " new"},
       {changes.gone.size(), " gone"},
       {changes.changed.size(), " changed"}}};
  std::string summary;
  for (const auto& [count, word] : counts) {
    if (count == 0) continue;
    // The first part that counts gets the colon, later ones a comma: counts of 2, 0 and 5 give ":
    // 2 new, 5 changed".
    summary += summary.empty() ? ": " : ", ";
    summary += std::to_string(count) + word;
  }
  return summary.empty() ? ": no changes" : summary;
}

// Each kind is padded to eight characters, so the names start in one column.
std::vector<std::string> ChangeLines(const MemberChanges& changes) {
  std::vector<std::string> lines;
  lines.reserve(changes.added.size() + changes.gone.size() + changes.changed.size());
  for (const MemberChange& change : changes.added)
    lines.push_back(ChangeLine("new     ", change.name, change.newPoints));
  for (const MemberChange& change : changes.gone)
    lines.push_back(ChangeLine("gone    ", change.name, change.oldPoints));
  for (const MemberChange& change : changes.changed)
    lines.push_back(
        ChangeLine("changed ", change.name, change.oldPoints + " -> " + change.newPoints));
  return lines;
}

}  // namespace updater
