// "Parse" from the user's side: a page served on loopback fills the member
// list, and the status line tells how the download and the read went.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "app/status_bar.h"
#include "app/updater.h"
#include "tests/gui/parse_fixture.h"

namespace updater {
namespace {

using test::Exchange;
using test::Find;
using test::MemberLines;
using test::ParseTest;
using test::Reply;
using test::ScriptedServer;

// Presses "Parse" in a real window against a scripted server on loopback and compares the member
// rows, the raw page and the status texts with what was served. Parse returns before the download
// is over, so the tests poll until the status text, the client's readiness or the rows reach the
// expected state. The fixture appends each status text to shown_, which lets a test check their
// order; a test that reuses the window has to clear that list or wait for something else.
struct FloatCase {
  bool allowFloats;
  QString aldricPoints, zoePoints;
};

TEST_F(ParseTest, APageFromTheServerFillsTheListInPageOrder) {
  // The served points are 152.50 and -3.7. Without floats the fraction is cut off toward zero,
  // giving -3 and not -4; with floats the trailing zero goes, giving 152.5.
  const FloatCase cases[] = {{false, "152", "-3"}, {true, "152.5", "-3.7"}};
  // Zoë and Åse in ISO 8859-1 on the page, shown from the UTF-8 the parser makes of them.
  const QByteArray page = "<html><table>\r\n" + MemberLines("Aldric", "152.50") +
                          MemberLines("Zo\xEB", "-3.7") + MemberLines("\xC5se", "9") +
                          "</table></html>\r\n";
  for (const FloatCase& floats : cases) {
    // The script holds a single reply, so each round needs a server of its own.
    ScriptedServer server({{Reply(page)}});
    Find<QCheckBox>(*window_, "CheckBox1")->setChecked(floats.allowFloats);
    // Otherwise the "file downloaded" of the first round would satisfy the wait of the second at
    // once.
    shown_.clear();
    Parse(server.Url("/dkp/listmembers.php"));
    QTRY_VERIFY_WITH_TIMEOUT(ClientReady() && shown_.contains("file downloaded"), 10000);
    const QList<QStringList> expected = {{"Aldric", floats.aldricPoints},
                                         {QString::fromUtf8("Zo\xC3\xAB"), floats.zoePoints},
                                         {QString::fromUtf8("\xC3\x85se"), "9"}};
    EXPECT_EQ(ShownRows(), expected);
    EXPECT_EQ(shown_.first(), QStringLiteral("Requesting URL to webserver"));
    EXPECT_EQ(shown_.last(), QStringLiteral("file downloaded"));
    EXPECT_EQ(shown_[shown_.size() - 2], QString::number(page.size())) << "the last byte count";
    // The buffer keeps the page's bytes as served, still in ISO 8859-1; only the rows hold the
    // converted names.
    EXPECT_EQ(PageBuffer(), page);
  }
}

TEST_F(ParseTest, AReadThatStopsEarlySaysWhereAndKeepsTheRowsBefore) {
  const QByteArray page = "<table>\r\n" + MemberLines("Aldric", "15") +
                          MemberLines("Brannoc", "12,34.50") + MemberLines("Cyra", "7");
  ScriptedServer server({{Reply(page)}});
  Parse(server.Url("/"));
  QTRY_VERIFY_WITH_TIMEOUT(ClientReady() && Status()->SimpleText().startsWith("Page read stopped"),
                           10000);
  QTest::qWait(50);  // request done with error 0 comes later and must leave the text
  EXPECT_EQ(Status()->SimpleText(),
            QStringLiteral("Page read stopped at line 20: '12,34.50' is not a valid floating "
                           "point value"));
  // Brannoc's points cannot be read, so his row is missing, and Cyra's is too because reading ends
  // there; Aldric's row was complete before that.
  EXPECT_EQ(ShownRows(), (QList<QStringList>{{"Aldric", "15"}}));
}

// The field names the address as it is typed, and "Parse" ends with the number.
TEST_F(ParseTest, AnAddressWithoutAHostIsReportedWithoutAConnection) {
  // Kept in one place because the same reason appears in both the first and the third status text.
  const QString reason = QStringLiteral(
      "the address has no host, its host holds a control character or a blank, or its port is "
      "not 1 to 65535");
  for (const QByteArray& url : {QByteArray(), QByteArray("http://")}) {
    shown_.clear();
    Parse(url);
    QTRY_VERIFY_WITH_TIMEOUT(shown_.size() == 3, 10000);
    EXPECT_EQ(shown_, (QStringList{"URL: \"" + QString::fromLatin1(url) +
                                       "\" is no address to download from: " + reason,
                                   "Unable to connect", "Error code: 10022 (" + reason + ")"}))
        << url.data();
    EXPECT_TRUE(PageBuffer().isEmpty());
  }
}

TEST_F(ParseTest, ARefusedConnectionShowsItsErrorNumber) {
  // Listening on port 0 lets the system pick a free port. Closing the socket again leaves a port
  // number at which nothing listens, so the connection is refused.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const quint16 port = closed.serverPort();
  closed.close();
  Parse("http://127.0.0.1:" + QByteArray::number(port) + "/");
  QTRY_COMPARE_WITH_TIMEOUT(Status()->SimpleText(),
                            QStringLiteral("Error code: 10061 (the connection was refused: nothing "
                                           "listens at that host and port)"),
                            10000);
  EXPECT_TRUE(ShownRows().isEmpty());
}

TEST_F(ParseTest, APressWhileADownloadRunsChangesNothing) {
  const QByteArray head = "<table>\r\n" + MemberLines("Aldric", "15");
  const QByteArray tail = MemberLines("Brannoc", "20") + "</table>\r\n";
  // No length: the body ends when the server closes, which the test decides.
  ScriptedServer server({{"HTTP/1.0 200 OK\r\n\r\n" + head, Exchange::End::Hold}});
  Parse(server.Url("/"));
  // Waits until the first part has arrived, so the second press surely falls into a running
  // download and the status texts copied next are settled.
  QTRY_COMPARE_WITH_TIMEOUT(PageBuffer(), head, 10000);
  const QStringList shownBefore = shown_;

  Parse(server.Url("/other"));
  // Gives the event loop time to deliver any effect of the press; checking at once could miss one
  // that comes late.
  QTest::qWait(50);
  EXPECT_EQ(shown_, shownBefore) << "the refused press shows nothing";
  EXPECT_EQ(PageBuffer(), head) << "the running download keeps its bytes";

  server.SendAndClose(tail);
  QTRY_VERIFY_WITH_TIMEOUT(ClientReady() && shown_.contains("file downloaded"), 10000);
  // Both parts are read as one page, so the press in between cost no rows.
  EXPECT_EQ(ShownRows(), (QList<QStringList>{{"Aldric", "15"}, {"Brannoc", "20"}}));
  // A single request shows that the second press never reached the server.
  EXPECT_EQ(server.Requests().size(), 1);
}

TEST_F(ParseTest, AnotherPressAfterTheRequestEndedStartsANewDownload) {
  const QByteArray first = "<table>\r\n" + MemberLines("Aldric", "15");
  const QByteArray second = "<table>\r\n" + MemberLines("Cyra", "9");
  ScriptedServer server({{Reply(first)}, {Reply(second)}});
  Parse(server.Url("/"));
  // The client has to be ready again before the next press, since a press during a download is
  // ignored.
  QTRY_VERIFY_WITH_TIMEOUT(ClientReady() && shown_.contains("file downloaded"), 10000);
  Parse(server.Url("/"));
  // Waits for the rows because shown_ already holds "file downloaded" from the first request. Only
  // Cyra may remain: a new page replaces the old rows and does not add to them.
  QTRY_COMPARE_WITH_TIMEOUT(ShownRows(), (QList<QStringList>{{"Cyra", "9"}}), 10000);
  EXPECT_EQ(PageBuffer(), second);
}

}  // namespace
}  // namespace updater
