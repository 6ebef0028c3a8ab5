// The flow of "Parse" without widgets: StandingsRefresh against a scripted
// loopback server, with what it says on the way (the status, the rows) and
// the one outcome it ends with.

#include "refresh/standings_refresh.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <optional>
#include <vector>

#include "tests/support/scripted_server.h"

namespace updater {
namespace {

using test::Exchange;
using test::MemberLines;
using test::Reply;
using test::ScriptedServer;

const QString kRequesting = QStringLiteral("Requesting URL to webserver");

class StandingsRefreshTest : public ::testing::Test {
 protected:
  StandingsRefreshTest() {
    QObject::connect(&refresh_, &StandingsRefresh::StatusChanged,
                     [this](const QString& status) { statuses_ << status; });
    QObject::connect(&refresh_, &StandingsRefresh::RowsChanged, [this] { ++rowsChanged_; });
    QObject::connect(&refresh_, &StandingsRefresh::Finished,
                     [this](const RefreshOutcome& outcome) { outcomes_.push_back(outcome); });
  }

  // "Parse" of `url` to its end; the outcome it ended with.
  RefreshOutcome Parse(const QByteArray& url) {
    outcomes_.clear();
    statuses_.clear();
    EXPECT_TRUE(refresh_.Fetch(url.toStdString()));
    QSignalSpy finished(&refresh_, &StandingsRefresh::Finished);
    if (outcomes_.empty()) {
      EXPECT_TRUE(finished.wait(20000)) << "the request did not end";
    }
    EXPECT_EQ(outcomes_.size(), 1u) << "one outcome per Parse";
    return outcomes_.empty() ? RefreshOutcome{} : outcomes_.back();
  }

  StandingsRefresh refresh_;
  QStringList statuses_;
  int rowsChanged_ = 0;
  std::vector<RefreshOutcome> outcomes_;
};

TEST_F(StandingsRefreshTest, APageIsReadIntoRowsAndSaysEachStepOnTheWay) {
  const QByteArray page = "<table>\r\n" + MemberLines("Aldric", "15") + MemberLines("Cyra", "7");
  ScriptedServer server({{Reply(page)}});
  const RefreshOutcome outcome = Parse(server.Url("/dkp/listmembers.php"));
  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.status, QStringLiteral("file downloaded"));
  EXPECT_EQ(outcome.request.status, 200);
  EXPECT_TRUE(outcome.request.pageEnded);
  ASSERT_GE(statuses_.size(), 3);
  EXPECT_EQ(statuses_.first(), kRequesting);
  EXPECT_EQ(statuses_[1], QString::number(page.size()));
  EXPECT_EQ(statuses_.last(), QStringLiteral("file downloaded"));
  EXPECT_EQ(*refresh_.Rows(), (std::vector<MemberRow>{{"Aldric", "15"}, {"Cyra", "7"}}));
  EXPECT_EQ(refresh_.Page(), page);
}

// A request that ends without a page says what its last reply was after the
// text that stood; it reads no rows and is no success.
TEST_F(StandingsRefreshTest, ARequestWithoutAPageSaysWhatTheLastReplyWas) {
  struct Case {
    const char* what;
    std::vector<Exchange> script;
    const char* shown;
  };
  const Case cases[] = {
      {"a challenge without a password in the address",
       {{"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"dkp\"\r\n"
         "Content-Length: 0\r\n\r\n"}},
       "Requesting URL to webserver (the site answered 401 Unauthorized: put the user name and "
       "password into the address)"},
      {"a relocation to a reply without a body",
       {{"HTTP/1.0 302 Found\r\nLocation: /next\r\nContent-Length: 4\r\n\r\nmove"},
        {"HTTP/1.1 204 No Content\r\n\r\n"}},
       "Requesting URL to webserver (the site answered 204 No Content)"},
      {"interim replies are not the last reply",
       {{"HTTP/1.1 103 Early Hints\r\n\r\nHTTP/1.1 304 Not Modified\r\n\r\n"}},
       "Requesting URL to webserver (the site answered 304 Not Modified)"},
      {"a body framed by the close that ended before its first byte",
       {{"HTTP/1.0 200 OK\r\n\r\n"}},
       "Requesting URL to webserver (the site answered 200 OK)"},
      {"a close without a reply", {{""}}, "Requesting URL to webserver (the site sent no reply)"},
  };
  for (const Case& c : cases) {
    ScriptedServer server(c.script);
    const RefreshOutcome outcome = Parse(server.Url("/"));
    EXPECT_EQ(outcome.status.toStdString(), c.shown) << c.what;
    EXPECT_EQ(refresh_.Status(), outcome.status) << c.what;
    EXPECT_FALSE(outcome.ok()) << c.what;
    EXPECT_FALSE(outcome.request.pageEnded) << c.what;
    EXPECT_TRUE(refresh_.Rows()->empty()) << c.what;
  }
}

// A close short of the declared length or of the last chunk fails the
// request, says how far the page got, and reads nothing of it.
TEST_F(StandingsRefreshTest, APageCutShortByTheCloseSaysHowFarItGot) {
  const QByteArray chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  struct Case {
    const char* what;
    Exchange reply;
    const char* shown;
  };
  const Case cases[] = {
      {"one byte short",
       {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n123456789"},
       "Error code: 10053 (the connection closed after 9 of 10 bytes)"},
      {"half of a long page",
       test::Filled("HTTP/1.1 200 OK\r\nContent-Length: 102400\r\n\r\n", 51200),
       "Error code: 10053 (the connection closed after 51,200 of 102,400 bytes)"},
      {"nothing of a one-byte page",
       {"HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\n"},
       "Error code: 10053 (the connection closed after 0 of 1 byte)"},
      {"every chunk but the last",
       {chunkedHead + "5\r\nhello\r\n"},
       "Error code: 10053 (the connection closed before the last chunk, after 5 bytes)"},
      {"inside a long chunk", test::Filled(chunkedHead + "200000\r\n", 1234567),
       "Error code: 10053 (the connection closed before the last chunk, after 1,234,567 bytes)"},
  };
  for (const Case& c : cases) {
    ScriptedServer server({c.reply});
    const RefreshOutcome outcome = Parse(server.Url("/"));
    EXPECT_EQ(outcome.status.toStdString(), c.shown) << c.what;
    EXPECT_EQ(outcome.request.errorCode, 10053) << c.what;
    EXPECT_TRUE(outcome.request.cutShort.has_value()) << c.what;
    EXPECT_FALSE(outcome.ok()) << c.what;
  }
}

// The page's own text stands, made of the status of the reply whose body it
// was, not the relocation's before it.
TEST_F(StandingsRefreshTest, APageWithoutMembersSaysTheStatusOfItsOwnReply) {
  ScriptedServer server({{"HTTP/1.0 302 Found\r\nLocation: /next\r\n\r\n"},
                         {"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone"}});
  const RefreshOutcome outcome = Parse(server.Url("/"));
  EXPECT_EQ(outcome.status,
            QStringLiteral("file downloaded (no members on this page; the site answered 404 Not "
                           "Found)"));
  EXPECT_TRUE(outcome.request.pageEnded);
  EXPECT_EQ(outcome.request.status, 404);
  EXPECT_EQ(outcome.request.reason, "Not Found");
  EXPECT_TRUE(outcome.ok()) << "a page read to its end, even without members";
}

// A failed request gives its error code, and the rows of the Parse before
// are gone at its start, so no export can write them as new.
TEST_F(StandingsRefreshTest, AFailedRequestGivesItsErrorCodeAndLeavesNoRowsOfTheLastPage) {
  ScriptedServer server({{Reply("<table>\r\n" + MemberLines("Aldric", "15"))}});
  ASSERT_TRUE(Parse(server.Url("/")).ok());
  ASSERT_EQ(refresh_.Rows()->size(), 1u);
  const MemberRows before = refresh_.Rows();
  rowsChanged_ = 0;
  const RefreshOutcome outcome = Parse(test::UnservedAddress());
  EXPECT_EQ(outcome.status, QStringLiteral("Error code: 10061 (the connection was refused: "
                                           "nothing listens at that host and port)"));
  EXPECT_EQ(outcome.request.errorCode, 10061);
  EXPECT_FALSE(outcome.ok());
  EXPECT_TRUE(refresh_.Rows()->empty());
  EXPECT_EQ(rowsChanged_, 1);
  EXPECT_EQ(before->size(), 1u) << "rows handed out before stay whole";
}

// A read that stops early keeps the rows before the stop, but the Parse is
// no success: the command line must not replace a file with part of a page.
TEST_F(StandingsRefreshTest, AReadThatStopsEarlyKeepsTheRowsBeforeAndIsNoSuccess) {
  ScriptedServer server(
      {{Reply("<table>\r\n" + MemberLines("Aldric", "15") + MemberLines("Bea", "x"))}});
  const RefreshOutcome outcome = Parse(server.Url("/"));
  EXPECT_EQ(outcome.request.errorCode, 0);
  EXPECT_FALSE(outcome.pageReadWhole);
  EXPECT_FALSE(outcome.ok());
  EXPECT_TRUE(outcome.status.startsWith(QStringLiteral("Page read stopped at line ")))
      << outcome.status.toStdString();
  EXPECT_EQ(*refresh_.Rows(), (std::vector<MemberRow>{{"Aldric", "15"}}));
}

// While a download runs, a second "Parse" changes nothing: the running one
// keeps its bytes and its rows, and ends once.
TEST_F(StandingsRefreshTest, ASecondParseWhileOneRunsChangesNothing) {
  ScriptedServer server({{"HTTP/1.0 200 OK\r\n\r\n<table>\r\n", Exchange::End::Hold}});
  ASSERT_TRUE(refresh_.Fetch(server.Url("/").toStdString()));
  QSignalSpy status(&refresh_, &StandingsRefresh::StatusChanged);
  ASSERT_TRUE(QTest::qWaitFor([this] { return !refresh_.Page().isEmpty(); }, 20000));
  EXPECT_FALSE(refresh_.Fetch(test::UnservedAddress().toStdString()));
  EXPECT_EQ(refresh_.Page(), "<table>\r\n");
  QSignalSpy finished(&refresh_, &StandingsRefresh::Finished);
  server.SendAndClose(MemberLines("Aldric", "15"));
  ASSERT_TRUE(finished.wait(20000));
  EXPECT_EQ(outcomes_.size(), 1u);
  EXPECT_TRUE(outcomes_.back().ok());
  EXPECT_EQ(*refresh_.Rows(), (std::vector<MemberRow>{{"Aldric", "15"}}));
}

}  // namespace
}  // namespace updater
