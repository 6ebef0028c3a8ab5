/*
 * Builds made-up member standings pages as HTML text in three shapes, and the lines of a single
 * member whose name and points the caller gives. Two shapes share a frame that writes a head,
 * calls a row writer for each member and ends with a foot; the third writes one short line per
 * member with neither. One random generator, seeded with the member count, runs through the whole
 * page, so adding, dropping or moving a draw changes what is drawn after it. In each shape a
 * member's points stand seven lines below the member's link, and a change to the rows has to keep
 * that distance.
 */
#include "testdata/standings_page.h"

#include <array>
#include <cstdio>
#include <random>
#include <string_view>

namespace updater::testdata {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kEveryAccentedName = 7;

constexpr std::array<std::string_view, 12> kSyllables = {"zor", "vak", "mar", "el",  "thi", "dra",
                                                         "kun", "os",  "bel", "ryn", "ga",  "lor"};
// ISO 8859-1 bytes: e acute, o diaeresis, A ring (kept as one byte), n tilde.
constexpr std::array<std::string_view, 4> kAccents = {"\xE9", "\xF6", "\xC5", "\xF1"};
constexpr std::array<std::string_view, 6> kClasses = {"Warrior", "Cleric", "Wizard",
                                                      "Rogue",   "Druid",  "Paladin"};
constexpr std::array<std::string_view, 4> kRaces = {"Human", "Dwarf", "High Elf", "Ogre"};

void AppendLine(std::string& page, std::string_view text) {
  page += text;
  page += kLineEnd;
}

// Three syllables, an accent on some names, and the member number keeping it unique.
std::string MemberName(int member, std::minstd_rand& random) {
  std::string name;
  for (int i = 0; i < 3; ++i) name += kSyllables[random() % kSyllables.size()];
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  // Only member numbers divisible by seven draw an accent, so those names take four draws and the
  // others three. The byte goes in after the capital: "zor", "vak", "mar" and e acute for member 7
  // give Z, the byte E9, then "orvakmar7".
  if (member % kEveryAccentedName == 0) name.insert(1, kAccents[random() % kAccents.size()]);
  return name + std::to_string(member);
}

// Hundredths as table text: "152.50", "-12.25".
std::string Points(long hundredths) {
  char text[32];
  // The sign is written apart because the whole part can lose it: -25 divides to 0, yet has to
  // read "-0.25". The remainder is padded to two digits, so 1205 gives "12.05" and not "12.5".
  std::snprintf(text, sizeof text, "%s%ld.%02ld", hundredths < 0 ? "-" : "",
                std::labs(hundredths) / 100, std::labs(hundredths) % 100);
  return text;
}

std::string_view Sign(long hundredths) {
  return hundredths > 0 ? "positive" : hundredths < 0 ? "negative" : "neutral";
}

std::string Cell(std::string_view text) {
  return "      <td nowrap=\"nowrap\">" + std::string(text) + "</td>";
}

std::string PointsCell(long hundredths) {
  return "      <td class=\"" + std::string(Sign(hundredths)) + "\">" + Points(hundredths) +
         "</td>";
}

void AppendHead(std::string& page) {
  for (const std::string_view line :
       {std::string_view("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\">"),
        std::string_view("<html><head><title>Standings</title>"),
        std::string_view("<meta http-equiv=\"Content-Type\" content=\"text/html; "
                         "charset=iso-8859-1\" />"),
        std::string_view("<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\" />"),
        std::string_view("</head><body>"),
        std::string_view("  <table width=\"100%\" border=\"0\" cellspacing=\"1\" "
                         "cellpadding=\"2\" class=\"borderless\">"),
        std::string_view("    <tr><th>Name</th><th>Level</th><th>Class</th><th>Earned</th>"
                         "<th>Spent</th><th>Adjustment</th><th>Current</th>"
                         "<th>Last Raid</th></tr>")})
    AppendLine(page, line);
}

void AppendFoot(std::string& page) {
  AppendLine(page, "  </table>");
  AppendLine(page, "  <div class=\"footer\">Generated in 0.12 seconds</div>");
  AppendLine(page, "</body></html>");
}

// The member link line, six cells, the points line seven below the link, the last raid:
// eleven lines.
void AppendMember(std::string& page, int member, std::minstd_rand& random) {
  const std::string name = MemberName(member, random);
  // Amounts are in hundredths: earned runs from 0 to 4999.99, spent from -3999.99 to 0 and the
  // adjustment from -10.00 to 10.00. Spent is already negative, so the current points are a plain
  // sum: 152050 - 40000 + 250 = 112300, shown as "1123.00".
  const long earned = static_cast<long>(random() % 500000);
  const long spent = -static_cast<long>(random() % 400000);
  const long adjustment = static_cast<long>(random() % 2001) - 1000;
  AppendLine(page, member % 2 ? "    <tr class=\"row1\">" : "    <tr class=\"row2\">");
  AppendLine(page, "      <td width=\"20%\"><a href=\"viewmember.php?s=&amp;name=" + name + "\">" +
                       name + "</a></td>");
  AppendLine(page, Cell(std::to_string(1 + random() % 80)));
  AppendLine(page, Cell(kClasses[random() % kClasses.size()]));
  AppendLine(page, Cell(kRaces[random() % kRaces.size()]));
  AppendLine(page, PointsCell(earned));
  AppendLine(page, PointsCell(spent));
  AppendLine(page, PointsCell(adjustment));
  AppendLine(page, "      <td class=\"" + std::string(Sign(earned + spent + adjustment)) + "\">" +
                       Points(earned + spent + adjustment) + "</td>");
  AppendLine(page, Cell("2009-0" + std::to_string(1 + random() % 9) + "-1" +
                        std::to_string(random() % 10)));
  AppendLine(page, "    </tr>");
}

// A cell with a link to another page of the site, such as an item or a raid.
std::string SiteLinkCell(std::string_view page, long id) {
  return "<td><a href=\"" + std::string(page) + "?id=" + std::to_string(id) + "\">Entry " +
         std::to_string(id) + "</a></td>";
}

// A long line: `text`, then `links` cells linking to other pages of the site.
std::string WithSiteLinks(std::string text, int links, std::minstd_rand& random) {
  // These names begin with "view" as viewmember.php does, so the start of a link alone does not
  // tell a member from an item or a raid.
  constexpr std::array<std::string_view, 4> kPages = {"viewitem.php", "viewraid.php",
                                                      "viewevent.php", "viewnews.php"};
  for (int i = 0; i < links; ++i)
    text += SiteLinkCell(kPages[random() % kPages.size()], static_cast<long>(random() % 100000));
  return text;
}

// Eleven long lines, as AppendMember's, each with links to other pages.
void AppendLinkedMember(std::string& page, int member, std::minstd_rand& random) {
  const std::string name = MemberName(member, random);
  const long points = static_cast<long>(random() % 900000) - 400000;
  AppendLine(page, WithSiteLinks("    <tr class=\"row1\">", 3, random));
  AppendLine(page, WithSiteLinks("      <td width=\"20%\"><a href=\"viewmember.php?s=&amp;name=" +
                                     name + "\">" + name + "</a></td>",
                                 2, random));
  // The count of six keeps the points line seven below the link. The extra links lengthen a line
  // but never add one.
  for (int cell = 0; cell < 6; ++cell)
    AppendLine(page, WithSiteLinks(Cell(std::to_string(random() % 1000)), 1, random));
  AppendLine(page, WithSiteLinks(PointsCell(points), 2, random));
  AppendLine(page, WithSiteLinks(Cell("2009-01-01"), 1, random));
  AppendLine(page, "    </tr>");
}

// The page's head, each member's rows as appendMember writes them, its foot.
std::string TablePage(int members, void (*appendMember)(std::string&, int, std::minstd_rand&)) {
  // The seed is the count itself, so a page can be made again byte for byte, but a page of 10
  // members does not simply begin a page of 20: the names and points differ from the first draw
  // on. With a count of 0 the loop writes nothing and the page is head and foot.
  std::minstd_rand random(static_cast<unsigned>(members));
  std::string page;
  AppendHead(page);
  for (int member = 1; member <= members; ++member) appendMember(page, member, random);
  AppendFoot(page);
  return page;
}

}  // namespace

std::string StandingsPage(int members) { return TablePage(members, AppendMember); }

std::string LongLineStandingsPage(int members) { return TablePage(members, AppendLinkedMember); }

std::string DenseStandingsPage(int members) {
  std::minstd_rand random(static_cast<unsigned>(members));
  std::string page;
  // A member with a seven-digit number and points such as "1234.56" takes exactly 76 bytes.
  // Reserving is only an estimate that saves regrowing a very large string; longer points still
  // fit, as the string can grow. The cast comes first so that the product is not computed in int.
  page.reserve(static_cast<std::size_t>(members) * 76);
  auto appendPointsCell = [&page, &random] {
    const long points = static_cast<long>(random() % 900000) - 400000;
    page.append("<td class=\"p\">").append(Points(points)).append("</td></tr>\r\n");
  };
  for (int member = 1; member <= members; ++member) {
    page.append("<tr><a href=\"viewmember.php?name=M").append(std::to_string(member)).append("\">");
    appendPointsCell();
  }
  // The points of the last seven members.
  for (int line = 0; line < 7; ++line) appendPointsCell();
  return page;
}

std::string GeneratedPage(PageShape shape, int members) {
  switch (shape) {
    case PageShape::kTable:
      return StandingsPage(members);
    case PageShape::kLongLines:
      return LongLineStandingsPage(members);
    case PageShape::kDense:
      return DenseStandingsPage(members);
  }
  // Reached only by a value that is none of the enumerators; the result is then an empty page.
  return {};
}

std::string PageName(PageShape shape, int members) {
  constexpr std::array<std::string_view, 3> kPrefixes = {"members-", "long-lines-", "dense-"};
  // The enumerator's value is the index, so the prefixes have to stay in the order of PageShape,
  // and a new shape needs its prefix at the same position. kDense is 2, so 500 members give
  // "dense-500.html".
  return std::string(kPrefixes[static_cast<std::size_t>(shape)]) + std::to_string(members) +
         ".html";
}

std::string MemberLines(std::string_view nameBytes, std::string_view points) {
  // The bytes go into the address and the link text unescaped, so a test can pass entities or raw
  // ISO 8859-1 letters and find them in the page as given.
  const std::string name(nameBytes);
  return "<tr>\r\n<td><a href=\"viewmember.php?s=&amp;name=" + name + "\">" + name +
         "</a></td>\r\n<td>1</td>\r\n<td>2</td>\r\n<td>3</td>\r\n<td>4</td>\r\n<td>5</td>\r\n"
         "<td>6</td>\r\n<td class=\"positive\">" +
         std::string(points) + "</td>\r\n</tr>\r\n";
}

}  // namespace updater::testdata
