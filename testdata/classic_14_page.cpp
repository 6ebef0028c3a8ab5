/*
 * Builds a standings page from a fixed table that also holds what a reader should get from it. The
 * link name, link text and points of an entry go into the HTML; its last three fields stay out of
 * the page and give the expected name and numbers. Page and expectations share one table and one
 * order, so a changed entry must stay consistent across its fields.
 */
#include "testdata/classic_14_page.h"

namespace updater::testdata {

const std::vector<SiteMember>& Classic14Members() {
  // A link name is undone in steps: "%26amp%3B%23321%3Bucja" is percent-decoded to
  // "&amp;#321;ucja", unescaped once to "&#321;ucja", and that reference is the first letter of
  // the UTF-8 name. Whole points drop the fraction toward zero, so "-3.75" gives "-3" and "999.99"
  // gives "999".
  static const std::vector<SiteMember> members = {
      {"Aldric", "Aldric", "2,500", "Aldric", "2500", "2500"},
      {"Zo%EB", "Zo\xEB", "1,010.50", "Zo\xC3\xAB", "1010.5", "1010"},
      {"Two+Words", "Two Words", "-1,200", "Two Words", "-1200", "-1200"},
      {"O%26%23039%3Bbrien", "O&#039;brien", "12,345,678.25", "O'brien", "12345678.25", "12345678"},
      {"Kael%26amp%3Bco", "Kael&amp;co", "0.00", "Kael&co", "0", "0"},
      {"%26amp%3B%231051%3B%26amp%3B%231077%3B%26amp%3B%231074%3B",
       "&amp;#1051;&amp;#1077;&amp;#1074;", "152.25", "\xD0\x9B\xD0\xB5\xD0\xB2", "152.25", "152"},
      {"Back%5Cslash", "Back\\slash", "999.99", "Back\\slash", "999.99", "999"},
      {"%CE%91%CE%B8%CE%AE%CE%BD%CE%B1", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", "-3.75",
       "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", "-3.75", "-3"},
      {"%26amp%3B%2326446%3B%26amp%3B%2320048%3B", "&amp;#26446;&amp;#20048;", "1,000,000",
       "\xE6\x9D\x8E\xE4\xB9\x90", "1000000", "1000000"},
      {"%26amp%3B%23321%3Bucja", "&amp;#321;ucja", "7.50", "\xC5\x81ucja", "7.5", "7"},
  };
  return members;
}

namespace {

// A session id as a link carries it: 32 hexadecimal digits.
constexpr char kSession[] = "0c4e9a7d21b85f36e0a9c1d47b2e8f53";

// Eleven lines: the row's start, the member link, six columns and the
// points, seven lines below the link, then the last column and the row's end.
std::string MemberRows(const SiteMember& member, int index) {
  const std::string row = index % 2 ? "row2" : "row1";
  // The line breaks count here: the Cleric cell is two literals but one line. With one line fewer
  // above the points, the date would stand seven lines below the link, and as it has no class the
  // member would be skipped.
  return "  <tr class=\"" + row + "\" onmouseover=\"this.className='rowhover';\" onmouseout=\"" +
         "this.className='" + row + "';\">\r\n" +
         "    <td width=\"20%\" nowrap=\"nowrap\"><a href=\"./viewmember.php?s=" + kSession +
         "&amp;name=" + member.linkName + "\">" + member.linkText + "</a></td>\r\n" +
         "    <td width=\"10%\" nowrap=\"nowrap\">Member</td>\r\n"
         "    <td width=\"5%\" nowrap=\"nowrap\">70</td>\r\n"
         "    <td width=\"10%\" nowrap=\"nowrap\"><span class=\"class_cleric\">Cleric</span>"
         "</td>\r\n"
         "    <td width=\"10%\" align=\"right\" class=\"positive\">1,350.00</td>\r\n"
         "    <td width=\"10%\" align=\"right\" class=\"negative\">339.50</td>\r\n"
         "    <td width=\"10%\" align=\"right\" class=\"neutral\">0.00</td>\r\n"
         "    <td width=\"10%\" align=\"right\" class=\"positive\">" +
         member.points +
         "</td>\r\n"
         "    <td width=\"15%\" align=\"right\">2026-11-28</td>\r\n"
         "  </tr>\r\n";
}

}  // namespace

std::string Classic14Page() {
  std::string page =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html>\r\n<head>\r\n"
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\r\n"
      "<title>Standings</title>\r\n</head>\r\n<body>\r\n"
      "<table width=\"100%\" border=\"0\" cellspacing=\"1\" cellpadding=\"2\">\r\n"
      "  <tr><th><a href=\"./listmembers.php?s=&amp;o=name\">Name</a></th></tr>\r\n";
  int index = 0;
  for (const SiteMember& member : Classic14Members()) page += MemberRows(member, index++);
  return page + "</table>\r\n</body>\r\n</html>\r\n";
}

}  // namespace updater::testdata
