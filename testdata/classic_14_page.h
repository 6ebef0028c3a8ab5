#pragma once
// A member standings page as a classic EQDKP 1.4 site serves it: the member
// link written "./viewmember.php", the name in it escaped for HTML and then
// percent-encoded, and points of 1000 and more with ',' between groups of
// three digits. Names in several scripts: 8-bit Latin, UTF-8 Greek, and
// Cyrillic, Polish and Chinese stored as character references.

#include <string>
#include <vector>

namespace updater::testdata {

struct SiteMember {
  std::string linkName;     // in the member link, as the site writes it
  std::string linkText;     // between the link's tags
  std::string points;       // as the page writes them
  std::string name;         // UTF-8, as the list shows it and the file holds it
  std::string floatPoints;  // as read with float values allowed and '.' for the separator
  std::string wholePoints;  // as read without them
};

const std::vector<SiteMember>& Classic14Members();

// The page of Classic14Members, in their order, with CR LF line ends.
std::string Classic14Page();

}  // namespace updater::testdata
