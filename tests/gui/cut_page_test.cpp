// A page that the server's close cuts short, or whose framing breaks the
// rules, is no page: the status line gives the error number and why, and the
// list is not filled from it. Framed within the rules, the page is read whole.

#include <QTest>

#include "tests/gui/parse_fixture.h"
#include "tests/support/cut_page.h"

namespace updater {
namespace {

using test::MemberLines;
using test::ParseTest;
using test::ScriptedServer;

const QByteArray kFirstRows = "<table>\r\n" + MemberLines("Aldric", "15");
const QByteArray kPage = kFirstRows + MemberLines("Cyra", "7");

TEST_F(ParseTest, APageCutShortOrFramedAgainstTheRulesFillsNoListAndSaysWhy) {
  for (const test::CutPage& c : test::CutPages(kPage, kFirstRows.size())) {
    ScriptedServer server({{c.reply}});
    shown_.clear();
    ParseToTheEnd(server.Url("/dkp/listmembers.php"));
    QTest::qWait(50);  // nothing later changes the text
    if (c.status.isEmpty()) {
      EXPECT_EQ(Status()->SimpleText(), QStringLiteral("file downloaded")) << c.label;
      EXPECT_EQ(ShownRows(), (QList<QStringList>{{"Aldric", "15"}, {"Cyra", "7"}})) << c.label;
      continue;
    }
    EXPECT_EQ(Status()->SimpleText(), c.status) << c.label;
    EXPECT_FALSE(shown_.contains(QStringLiteral("file downloaded"))) << c.label;
    EXPECT_TRUE(ShownRows().isEmpty()) << c.label;
  }
}

}  // namespace
}  // namespace updater
