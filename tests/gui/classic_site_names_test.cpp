// Names as a real classic site writes them: a standings page served as
// ISO 8859-1 with CR LF line ends, the member link carrying a session id and
// the raw 8-bit name, names beyond the character set as character references,
// rank and inactive markers in the link text. Every name reaches the Lua file
// as the player's own UTF-8 name.

#include <QCheckBox>
#include <QTreeView>

#include "export/lua_export.h"
#include "tests/gui/parse_fixture.h"
#include "tests/support/lua_chunk_reader.h"
#include "window/member_list_model.h"

namespace updater {
namespace {

using test::ScriptedServer;

struct SiteMember {
  const char* name;      // the player's name in the game, UTF-8
  QByteArray pageBytes;  // as the site's page writes it
  const char* marker;    // around the name in the link text: "" or a tag such as "b"
  const char* points;    // on the page
  const char* listed;    // in the list, with float values allowed
  test::LuaNumber inFile;
};

const SiteMember kMembers[] = {
    {"Aldric", "Aldric", "b", "1044.50", "1044.5", 1044.5},
    {"Zo\xC3\xAB", "Zo\xEB", "", "152.25", "152.25", 152.25},
    {"\xC3\x85sa", "\xC5sa", "i", "0.00", "0", 0LL},
    {"\xC3\x98rjan", "\xD8rjan", "", "-3.75", "-3.75", -3.75},
    {"Wei\xC3\x9F", "Wei\xDF", "", "88.00", "88", 88LL},
    {"\xC3\x9Drsa \xC3\x9Eorvald \xC3\x90"
     "ana",
     "\xDDrsa \xDEorvald \xD0"
     "ana",
     "", "1.00", "1", 1LL},
    {"Thandr\xC3\xAEl", "Thandr\xEEl", "b", "12.50", "12.5", 12.5},
    {"\xD0\x9B\xD0\xB5\xD0\xB2", "&#1051;&#1077;&#1074;", "", "44.00", "44", 44LL},
    {"M\xC4\x85ka", "M&#261;ka", "i", "7.50", "7.5", 7.5},
    {"\xC5\xB8vain", "&#376;vain", "", "9.00", "9", 9LL},
};

// A link line's session id: 32 hexadecimal digits.
const QByteArray kSession = "5f2b8c0e9d41a7361c0b4e8f2a9d7c31";

QByteArray MemberRows(const SiteMember& member, int index) {
  const QByteArray row = index % 2 ? "row2" : "row1";
  QByteArray text = member.pageBytes;
  if (*member.marker)
    text = "<" + QByteArray(member.marker) + ">" + text + "</" + member.marker + ">";
  return "  <tr class=\"" + row +
         "\" onmouseover=\"this.className='rowhover';\" "
         "onmouseout=\"this.className='" +
         row +
         "';\">\r\n"
         "    <td width=\"20%\" nowrap=\"nowrap\"><a href=\"viewmember.php?s=" +
         kSession + "&amp;name=" + member.pageBytes + "\">" + text +
         "</a></td>\r\n"
         "    <td width=\"10%\" nowrap=\"nowrap\">Member</td>\r\n"
         "    <td width=\"5%\" nowrap=\"nowrap\">60</td>\r\n"
         "    <td width=\"10%\" nowrap=\"nowrap\"><span "
         "class=\"class_warrior\">Warrior</span></td>\r\n"
         "    <td width=\"10%\" align=\"right\" class=\"positive\">1200.00</td>\r\n"
         "    <td width=\"10%\" align=\"right\" class=\"negative\">155.50</td>\r\n"
         "    <td width=\"10%\" align=\"right\" class=\"neutral\">0.00</td>\r\n"
         "    <td width=\"10%\" align=\"right\" class=\"positive\">" +
         member.points +
         "</td>\r\n"
         "    <td width=\"15%\" align=\"right\">2024-03-24</td>\r\n"
         "  </tr>\r\n";
}

QByteArray StandingsPage() {
  QByteArray page =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html>\r\n<head>\r\n"
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\r\n"
      "<title>Standings</title>\r\n</head>\r\n<body>\r\n"
      "<table width=\"100%\" border=\"0\" cellspacing=\"1\" cellpadding=\"2\">\r\n";
  int index = 0;
  for (const SiteMember& member : kMembers) page += MemberRows(member, index++);
  return page + "</table>\r\n</body>\r\n</html>\r\n";
}

QByteArray Latin1Reply(const QByteArray& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=iso-8859-1\r\nContent-Length: " +
         QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

class ClassicSiteNames : public test::ParseTest {};

TEST_F(ClassicSiteNames, EveryNameComesBackFromTheLuaFileAsThePlayersName) {
  test::Find<QCheckBox>(*window_, "CheckBox1")->setChecked(true);
  ScriptedServer server({{Latin1Reply(StandingsPage())}});
  Parse(server.Url("/dkp/listmembers.php"));
  QTRY_VERIFY_WITH_TIMEOUT(ClientReady() && shown_.contains("file downloaded"), 10000);

  test::LuaNumberTable expected;
  QList<QStringList> shown;
  for (const SiteMember& member : kMembers) {
    expected[member.name] = member.inFile;
    shown << QStringList{QString::fromUtf8(member.name), QString::fromLatin1(member.listed)};
  }
  EXPECT_EQ(ShownRows(), shown);
  const std::vector<MemberRow>& rows = window_->Members().Rows();
  const test::ExportedTables tables =
      test::RunExportChunk(BuildLuaExport(rows, BidSettings{"0", "9999", "0", "0", "0"}, '.'));
  EXPECT_EQ(tables.users, expected);
}

}  // namespace
}  // namespace updater
