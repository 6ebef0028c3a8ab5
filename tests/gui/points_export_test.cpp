// "Parse" of an EQdkp Plus points export: the reply's players fill the list
// as a classic page's members would, and the status line tells how the read went.

#include <QCheckBox>

#include "export/lua_export.h"
#include "tests/gui/parse_fixture.h"
#include "tests/support/lua_chunk_reader.h"
#include "window/member_list_model.h"

namespace updater {
namespace {

using test::MemberLines;
using test::Reply;
using test::ScriptedServer;

struct Pool {
  QByteArray id;
  QByteArray current;
};

// One player as the export writes it, on one line: every field of the player,
// an item whose own name must not be taken, and one entry per pool.
QByteArray PlayerElement(const QByteArray& name, const QList<Pool>& pools,
                         const QByteArray& hidden = "0") {
  QByteArray points;
  for (const Pool& pool : pools)
    points += "<multidkp_points><multidkp_id>" + pool.id + "</multidkp_id><points_current>" +
              pool.current + "</points_current><points_current_with_twink>" + pool.current +
              "</points_current_with_twink><points_earned>400</points_earned><points_spent>50"
              "</points_spent><points_adjustment>0</points_adjustment></multidkp_points>";
  return "<player><id>7</id><name>" + name + "</name><active>1</active><hidden>" + hidden +
         "</hidden><main_id>7</main_id><main_name>" + name +
         "</main_name><class_id>4</class_id><class_name>Warrior</class_name><points>" + points +
         "</points><items><item><game_id>0</game_id><name>Ember Blade</name><value>25</value>"
         "<itempool_id>1</itempool_id></item></items><adjustments></adjustments></player>\n";
}

QByteArray Player(const QByteArray& name, const QByteArray& current) {
  return PlayerElement(name, {{"1", current}});
}

// The reply around the players, one per line after the first two lines; a
// DTD, where given, comes between.
QByteArray ExportDocument(const QByteArray& players, const QByteArray& dtd = {}) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + dtd +
         "<response><eqdkp><name>Ember Vale</name><guild>Ember Vale</guild><dkp_name>DKP"
         "</dkp_name></eqdkp><info><with_twink>1</with_twink></info><players>\n" +
         players +
         "</players><multidkp_pools><multidkp_pool><id>1</id><name>Raids</name></multidkp_pool>"
         "<multidkp_pool><id>2</id><name>Events</name></multidkp_pool></multidkp_pools>"
         "<itempools></itempools><status>1</status></response>\n";
}

// Ten nested entities, each ten times the one before.
QByteArray LaughsDtd() {
  QByteArray dtd = "<!DOCTYPE response [\n<!ENTITY lol0 \"lol\">\n";
  for (int level = 1; level <= 9; ++level) {
    dtd += "<!ENTITY lol" + QByteArray::number(level) + " \"";
    for (int i = 0; i < 10; ++i) dtd += "&lol" + QByteArray::number(level - 1) + ";";
    dtd += "\">\n";
  }
  return dtd + "]>\n";
}

const QByteArray kWideEntityDtd =
    "<!DOCTYPE response [\n<!ENTITY wide \"" + QByteArray(200, 'w') + "\">\n]>\n";

// The line, counted from 1, on which `text` first occurs in `document`.
std::size_t LineOf(const QByteArray& document, const QByteArray& text) {
  return static_cast<std::size_t>(document.left(document.indexOf(text)).count('\n')) + 1;
}

QString StoppedAt(const QByteArray& document, const QByteArray& text, const char* reason) {
  return QStringLiteral("Page read stopped at line %1: %2")
      .arg(LineOf(document, text))
      .arg(QLatin1String(reason));
}

const QByteArray kTwoPools = ExportDocument(PlayerElement("Aldric", {{"1", "152.5"}, {"2", "40"}}) +
                                            PlayerElement("Brannoc", {{"2", "12"}}) +
                                            PlayerElement("Cyra", {{"3", "9"}, {"1", "-3"}}));

const QByteArray kMalformed = ExportDocument(
    Player("Aldric", "15") + "<player><name>Brannoc</nam></player>\n" + Player("Cyra", "7"));

// A document whose end cuts a declaration short inside a player: the reader
// looks at that markup again, and must not count its line breaks twice.
const QByteArray kCutInDeclaration = [] {
  const QByteArray whole = ExportDocument(Player("Aldric", "15") + "<player><id>3<!ENTITY\n");
  return whole.left(whole.indexOf("<!ENTITY\n") + 9);
}();

const QByteArray kBadPoints =
    ExportDocument(Player("Aldric", "15") + Player("Brannoc", "1,234.50") + Player("Cyra", "7"));

const QByteArray kLaughs =
    ExportDocument(Player("Aldric", "15") + Player("&lol9;", "20"), LaughsDtd());

const QByteArray kManyReferences =
    ExportDocument(Player("Aldric", "15") + Player("Br&wide;annoc", "16") +
                       Player(QByteArray("&wide;").repeated(5000), "20"),
                   kWideEntityDtd);

// The same entity, declared after a comment longer than the piece of the
// document that is looked at first.
const QByteArray kLateDeclaration =
    ExportDocument(Player("Aldric", "15") + Player(QByteArray("&wide;").repeated(5000), "20"),
                   "<!-- " + QByteArray(6000, '-').replace("--", "- ") + " -->\n" + kWideEntityDtd);

const QByteArray kUtf16 =
    QByteArray(reinterpret_cast<const char*>(u"<response><players/></response>"), 62);

// A classic standings page that starts like XML and holds a response element.
const QByteArray kClassicLookingLikeXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<html><body><response>\r\n" +
    MemberLines("Aldric", "15") + "</response></body></html>\r\n";

// A byte that is no UTF-8 in a name, near the start and far beyond the
// first pieces of the document that the reader decodes.
const QByteArray kBadByteEarly =
    ExportDocument(Player("Aldric", "15") + Player("Zo\xEB", "3") + Player("Cyra", "7"));
const QByteArray kBadByteDeep =
    ExportDocument(Player("Aldric", "15") + "<!-- " + QByteArray(100000, 'x') + " -->\n" +
                   Player("Zo\xEB", "3") + Player("Cyra", "7"));
const QByteArray kBadByteInProlog =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- Zo\xEB -->\n" +
    ExportDocument(Player("Aldric", "15")).mid(39);

// A million levels of elements, as a name's text and as the site's status.
const QByteArray kMillionLevels = QByteArray("<b>").repeated(1000000);
const QByteArray kDeepName =
    ExportDocument(Player("Aldric", "15") + Player(kMillionLevels, "3") + Player("Cyra", "7"));
const QByteArray kDeepStatus =
    ExportDocument(Player("Aldric", "15")).replace("<status>1", "<status>" + kMillionLevels);

// Every kind of markup that may stand before the root.
const QByteArray kLongProlog =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a <response> in a comment -->\n"
    "<?xml-stylesheet href=\"a.xsl\"?>\n<!DOCTYPE response [\n<!-- ]> -->\n"
    "<!ATTLIST response note CDATA \"]>\">\n]>\n" +
    ExportDocument(Player("Aldric", "15")).mid(39);

const QByteArray kPoolsOneAndTwo =
    ExportDocument(PlayerElement("Aldric", {{"1", "152.5"}, {"2", "40"}}) +
                   PlayerElement("Brannoc", {{"2", "12"}}))
        .replace("<name>Raids</name>", "<name>Default</name>");
const QString kNoPoolsOneAndTwo = QStringLiteral(" in this export (pools: 1 Default, 2 Events)");

struct ExportCase {
  const char* label;
  QByteArray body;
  QByteArray fragment;  // added to the address
  bool allowFloats;
  QList<QStringList> rows;
  QString status;
};

const ExportCase kCases[] = {
    {"hidden players are left out, the others keep the reply's order",
     ExportDocument(Player("Aldric", "15") + PlayerElement("Brannoc", {{"1", "20"}}, "1") +
                    Player("Cyra", "7")),
     "",
     false,
     {{"Aldric", "15"}, {"Cyra", "7"}},
     "file downloaded"},
    {"the first pool counts without a fragment",
     kTwoPools,
     "",
     false,
     {{"Aldric", "152"}, {"Brannoc", "12"}, {"Cyra", "9"}},
     "file downloaded"},
    {"a pool fragment picks that pool; a player without it is left out",
     kTwoPools,
     "#pool=2",
     false,
     {{"Aldric", "40"}, {"Brannoc", "12"}},
     "file downloaded"},
    {"entities and character references are decoded",
     ExportDocument(Player("Ar&amp;gon", "1") + Player("&lt;Kael&gt;", "2") +
                    Player("Zo&#235;", "3") + Player("<![CDATA[Vex<mar>]]>", "4")),
     "",
     false,
     {{"Ar&gon", "1"}, {"<Kael>", "2"}, {"Zo\u00EB", "3"}, {"Vex<mar>", "4"}},
     "file downloaded"},
    {"accented and backslash names are kept",
     ExportDocument(Player("Thandr\xC3\xAEl", "1") + Player("Vex\\mar", "2")),
     "",
     false,
     {{"Thandr\u00EEl", "1"}, {"Vex\\mar", "2"}},
     "file downloaded"},
    {"fractional and negative points, whole",
     ExportDocument(Player("Aldric", "152.5") + Player("Brannoc", "-3.7") + Player("Cyra", "0.0")),
     "",
     false,
     {{"Aldric", "152"}, {"Brannoc", "-3"}, {"Cyra", "0"}},
     "file downloaded"},
    {"fractional and negative points, with float values allowed",
     ExportDocument(Player("Aldric", "152.50") + Player("Brannoc", "-3.7") + Player("Cyra", "0.0")),
     "",
     true,
     {{"Aldric", "152.5"}, {"Brannoc", "-3.7"}, {"Cyra", "0"}},
     "file downloaded"},
    {"status 0 shows the site's error and lists nothing",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><status>0</status>"
     "<error>access denied</error></response>\n",
     "",
     false,
     {},
     "The site answered: access denied"},
    {"status 0 after players still lists nothing",
     ExportDocument(Player("Aldric", "15")).replace("<status>1</status>", "<status>0</status>"),
     "",
     false,
     {},
     "The site answered: "},
    {"malformed XML stops the read and keeps the rows before it",
     kMalformed,
     "",
     false,
     {{"Aldric", "15"}},
     StoppedAt(kMalformed, "Brannoc", "Opening and ending tag mismatch.")},
    {"a document cut short inside markup stops on its last line",
     kCutInDeclaration,
     "",
     false,
     {{"Aldric", "15"}},
     QStringLiteral("Page read stopped at line %1: Premature end of document.")
         .arg(kCutInDeclaration.count('\n') + 1)},
    {"points that are no number stop the read there",
     kBadPoints,
     "",
     false,
     {{"Aldric", "15"}},
     StoppedAt(kBadPoints, "1,234.50", "'1,234.50' is not a valid floating point value")},
    {"nested entities stop the read at the reference",
     kLaughs,
     "",
     false,
     {{"Aldric", "15"}},
     StoppedAt(kLaughs, "&lol9;",
               "Entity expands to more characters than the entity expansion limit.")},
    {"many references to an entity stop the read at the first beyond the limit",
     kManyReferences,
     "",
     false,
     {{"Aldric", "15"}, {"Br" + QString(200, 'w') + "annoc", "16"}},
     StoppedAt(kManyReferences, "&wide;&wide;", "more than 4096 entity references")},
    {"an empty players element lists nothing",
     ExportDocument(""),
     "",
     false,
     {},
     "file downloaded (no member links on this page)"},
    {"blanks and a byte-order mark may come first",
     "\r\n \xEF\xBB\xBF" + ExportDocument(Player("Aldric", "15")),
     "",
     false,
     {{"Aldric", "15"}},
     "file downloaded"},
    {"an entity declared late in a long prolog is bounded the same",
     kLateDeclaration,
     "",
     false,
     {{"Aldric", "15"}},
     StoppedAt(kLateDeclaration, "&wide;&wide;", "more than 4096 entity references")},
    {"a player without points, or with empty points, is left out",
     ExportDocument("<player><name>Aldric</name><hidden>0</hidden></player>\n" +
                    Player("Brannoc", "") + Player("Cyra", "7")),
     "",
     false,
     {{"Cyra", "7"}},
     "file downloaded"},
    {"a UTF-16 document is no export",
     kUtf16,
     "",
     false,
     {},
     "file downloaded (no member links on this page)"},
    {"a byte that is no UTF-8 stops the read at its line",
     kBadByteEarly,
     "",
     false,
     {{"Aldric", "15"}},
     StoppedAt(kBadByteEarly, "Zo\xEB", "byte EB hex is not UTF-8")},
    {"... far into the document too",
     kBadByteDeep,
     "",
     false,
     {{"Aldric", "15"}},
     StoppedAt(kBadByteDeep, "Zo\xEB", "byte EB hex is not UTF-8")},
    {"... and before the root, where the document is still an export",
     kBadByteInProlog,
     "",
     false,
     {},
     StoppedAt(kBadByteInProlog, "Zo\xEB", "byte EB hex is not UTF-8")},
    {"a million levels in a name stop the read there",
     kDeepName,
     "",
     false,
     {{"Aldric", "15"}},
     StoppedAt(kDeepName, kMillionLevels, "elements nested more than 256 deep")},
    {"a million levels in the status stop the read there",
     kDeepStatus,
     "",
     false,
     {{"Aldric", "15"}},
     StoppedAt(kDeepStatus, kMillionLevels, "elements nested more than 256 deep")},
    {"comments, processing instructions and a document type may come before the root",
     kLongProlog,
     "",
     false,
     {{"Aldric", "15"}},
     "file downloaded"},
    {"a pool the export lacks says which pools it has",
     kPoolsOneAndTwo,
     "#pool=3",
     false,
     {},
     "No pool 3" + kNoPoolsOneAndTwo},
    {"the pool id is a decimal number with blanks around it",
     kPoolsOneAndTwo,
     "#pool=\t02 ",
     false,
     {{"Aldric", "40"}, {"Brannoc", "12"}},
     "file downloaded"},
    {"no id after pool= is no pool",
     kPoolsOneAndTwo,
     "#pool=",
     false,
     {},
     "No pool \"\"" + kNoPoolsOneAndTwo},
    {"nor is an id that is no decimal number",
     kPoolsOneAndTwo,
     "#pool=-1",
     false,
     {},
     "No pool \"-1\"" + kNoPoolsOneAndTwo},
    {"a pool the list leaves out but a player has is read",
     kTwoPools,
     "#pool=3",
     false,
     {{"Cyra", "9"}},
     "file downloaded"},
    {"a classic page that looks like XML is read the classic way",
     kClassicLookingLikeXml,
     "",
     false,
     {{"Aldric", "15"}},
     "file downloaded"},
};

class PointsExportParse : public test::ParseTest {
 protected:
  // Serves `body`, presses "Parse" and waits for the request's end.
  void ParseServed(const QByteArray& body, const QByteArray& fragment = {}) {
    ScriptedServer server({{Reply(body)}});
    shown_.clear();
    ParseToTheEnd(server.Url("/api.php?function=points&format=xml" + fragment));
  }
  std::vector<MemberRow> Rows() const { return window_->Members().Rows(); }
};

TEST_F(PointsExportParse, EachDocumentFillsTheListAndTheStatusLine) {
  for (const ExportCase& c : kCases) {
    test::Find<QCheckBox>(*window_, "CheckBox1")->setChecked(c.allowFloats);
    ParseServed(c.body, c.fragment);
    EXPECT_EQ(ShownRows(), c.rows) << c.label;
    EXPECT_EQ(Status()->SimpleText(), c.status) << c.label;
  }
}

// The add-on's file depends only on the rows, so equal rows give equal files.
TEST_F(PointsExportParse, RowsEqualThoseOfAClassicPageWithTheSameMembers) {
  for (const bool allowFloats : {false, true}) {
    test::Find<QCheckBox>(*window_, "CheckBox1")->setChecked(allowFloats);
    ParseServed("<table>\r\n" + MemberLines("Zo\xEB", "152.50") + MemberLines("Vex\\mar", "-3.7") +
                MemberLines("Aldric", "0"));
    const std::vector<MemberRow> classic = Rows();
    ParseServed(ExportDocument(Player("Zo\xC3\xAB", "152.50") + Player("Vex\\mar", "-3.7") +
                               Player("Aldric", "0")));
    EXPECT_EQ(Rows(), classic);
    EXPECT_EQ(Rows().size(), 3u);
  }
}

// nginx's own page for a relocation, and a refusal's page, in front of the export.
const QByteArray kRelocationPage =
    "<html>\r\n<head><title>302 Found</title></head>\r\n<body>\r\n<center><h1>302 Found</h1>"
    "</center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n";
const QByteArray kRefusalPage = "<html><body><h1>401 Authorization Required</h1></body></html>\n";

QByteArray WithBody(const QByteArray& head, const QByteArray& body) {
  return head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

TEST_F(PointsExportParse, AnExportBehindARelocationOrARetryIsReadFromTheLastBody) {
  const QByteArray document = ExportDocument(Player("Aldric", "15") + Player("Cyra", "7"));
  const QList<QStringList> rows = {{"Aldric", "15"}, {"Cyra", "7"}};
  const QByteArray path = "/api.php?function=points&format=xml";
  {
    ScriptedServer server({{WithBody("HTTP/1.1 302 Moved Temporarily\r\nLocation: " + path + "\r\n",
                                     kRelocationPage)},
                           {Reply(document)}});
    Parse(server.Url("/old/api.php?function=points&format=xml"));
    QTRY_VERIFY_WITH_TIMEOUT(ClientReady() && server.Requests().size() == 2, 10000);
    EXPECT_EQ(ShownRows(), rows);
    EXPECT_EQ(Status()->SimpleText(), "file downloaded");
  }
  {
    ScriptedServer server(
        {{WithBody("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"dkp\"\r\n",
                   kRefusalPage)},
         {Reply(document)}});
    Parse("http://officer:secret@127.0.0.1:" + QByteArray::number(server.Port()) + path);
    QTRY_VERIFY_WITH_TIMEOUT(ClientReady() && server.Requests().size() == 2, 10000);
    EXPECT_EQ(ShownRows(), rows);
    EXPECT_EQ(Status()->SimpleText(), "file downloaded");
  }
}

TEST_F(PointsExportParse, NamesWithQuotesAndLineBreaksComeBackFromTheLuaFile) {
  ParseServed(ExportDocument(Player("Say &quot;hi&quot;", "1") + Player("Two&#10;Lines", "2") +
                             Player("Car&#13;Return\\", "3")));
  const std::vector<MemberRow> rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  BidSettings bids{"0", "9999", "0", "0", "0"};
  const test::ExportedTables tables = test::RunExportChunk(BuildLuaExport(rows, bids, '.'));
  EXPECT_EQ(tables.users, (test::LuaNumberTable{
                              {"Say \"hi\"", 1LL}, {"Two\nLines", 2LL}, {"Car\rReturn\\", 3LL}}));
}

}  // namespace
}  // namespace updater
