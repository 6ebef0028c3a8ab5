// A page that the server's close cuts short, before its declared length or
// before its last chunk, is no page: the status line gives the error number
// and how far the page got, and the list is not filled from it.

#include <QTest>

#include "tests/gui/parse_fixture.h"
#include "tests/support/cut_page.h"

namespace updater {
namespace {

using test::MemberLines;
using test::ParseTest;
using test::ScriptedServer;

const QByteArray kPage = "<table>\r\n" + MemberLines("Aldric", "15") + MemberLines("Cyra", "7");

TEST_F(ParseTest, APageCutShortByTheCloseFillsNoListAndSaysHowFarItGot) {
  for (const test::CutPage& c : test::CutPages(kPage)) {
    ScriptedServer server({{c.reply}});
    shown_.clear();
    Parse(server.Url("/dkp/listmembers.php"));
    QTRY_VERIFY_WITH_TIMEOUT(!shown_.isEmpty() && shown_.last().startsWith("Error code: "), 10000);
    QTest::qWait(50);  // nothing later changes the text
    EXPECT_EQ(Status()->SimpleText(), c.status) << c.label;
    EXPECT_FALSE(shown_.contains(QStringLiteral("file downloaded"))) << c.label;
    EXPECT_TRUE(ShownRows().isEmpty()) << c.label;
  }
}

}  // namespace
}  // namespace updater
