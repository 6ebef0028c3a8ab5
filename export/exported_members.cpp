#include "export/exported_members.h"

namespace updater {
namespace {

constexpr std::string_view kUsersTable = "QuorvaneUsers";
constexpr std::string_view kSpacesAndTabs = " \t";
constexpr std::string_view kSpacesTabsAndBreaks = " \t\r\n";

// The position after the `skipped` characters from `at` on, or the text's size.
std::size_t After(std::string_view text, std::size_t at, std::string_view skipped) {
  const std::size_t next = text.find_first_not_of(skipped, at);
  return next == std::string_view::npos ? text.size() : next;
}

// Where the table opened by "QuorvaneUsers = {" at the start of a line begins
// inside its braces; npos when no line opens it.
std::size_t UsersTableBody(std::string_view text) {
  for (std::size_t line = 0; line < text.size();) {
    std::size_t at = After(text, line, kSpacesAndTabs);
    if (text.substr(at, kUsersTable.size()) == kUsersTable) {
      at = After(text, at + kUsersTable.size(), kSpacesAndTabs);
      if (at < text.size() && text[at] == '=') {
        at = After(text, at + 1, kSpacesAndTabs);
        if (at < text.size() && text[at] == '{') return at + 1;
      }
    }
    const std::size_t lineEnd = text.find('\n', line);
    if (lineEnd == std::string_view::npos) break;
    line = lineEnd + 1;
  }
  return std::string_view::npos;
}

}  // namespace

bool ListsMembers(std::string_view fileStart) {
  const std::size_t body = UsersTableBody(fileStart);
  if (body == std::string_view::npos) return false;
  const std::size_t first = After(fileStart, body, kSpacesTabsAndBreaks);
  return first == fileStart.size() || fileStart[first] != '}';
}

}  // namespace updater
