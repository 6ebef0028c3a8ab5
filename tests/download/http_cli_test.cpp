#include "download/http_cli.h"

#include <gtest/gtest.h>

#include <QHostInfo>
#include <QTcpServer>
#include <QTest>
#include <memory>

#include "client_recorder.h"
#include "tests/support/case_name.h"
#include "tests/support/scripted_server.h"

namespace updater {
namespace {

using test::ClientRecorder;
using test::Exchange;
using test::ScriptedServer;
using Events = std::vector<std::string>;

QByteArray ExpectedRequest(const QByteArray& path, const QByteArray& host, const QByteArray& extraLine = {}) {
  return "GET " + path + " HTTP/1.0\r\n" +
         "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
         "User-Agent: Mozilla/4.0 (compatible; ICS)\r\n"
         "Host: " + host + "\r\n"
         "Pragma: no-cache\r\n" + extraLine + "\r\n";
}

const QByteArray kOk = "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\npage";

class HttpCliTest : public ::testing::Test {
 protected:
  void Get(const QByteArray& url) {
    client.URL = url;
    client.GetASync();
    ASSERT_TRUE(recorder.WaitForDone()) << "no request done";
  }

  THttpCli client;
  ClientRecorder recorder{client};
};

TEST_F(HttpCliTest, RequestCarriesHostWithoutPortAndPathWithQuery) {
  ScriptedServer server({{kOk}});
  Get("localhost:" + QByteArray::number(server.Port()) + "/dkp/list.php?a=1&b=%20");
  ASSERT_EQ(server.Requests().size(), 1);
  EXPECT_EQ(server.Requests()[0], ExpectedRequest("/dkp/list.php?a=1&b=%20", "localhost"));
}

TEST_F(HttpCliTest, EventsComeInOrderAndRequestDoneInALaterTurn) {
  ScriptedServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", Exchange::End::Hold}});
  client.OnDocEnd = [this, inner = client.OnDocEnd] {
    inner();
    QMetaObject::invokeMethod(&client, [this] { recorder.events.push_back("next-turn"); }, Qt::QueuedConnection);
  };
  Get(server.Url("/"));
  EXPECT_EQ(recorder.events, (Events{"connected", "begin", "data:hello", "end", "next-turn", "done:0"}));
  EXPECT_FALSE(recorder.readyAtDocEnd);
  EXPECT_TRUE(recorder.readyAtDone);
  EXPECT_TRUE(client.LastErrorText().isEmpty());
}

TEST_F(HttpCliTest, BodyUntilCloseKeepsEveryByte) {
  QByteArray body;
  for (int i = 0; i < 300000; ++i) body += static_cast<char>(i * 7);
  ScriptedServer server({{"HTTP/1.0 200 OK\r\n\r\n" + body}});
  Get(server.Url("/"));
  EXPECT_EQ(recorder.page, body);
  EXPECT_EQ(recorder.events.back(), "done:0");
  EXPECT_EQ(recorder.events[recorder.events.size() - 2], "end");
}

TEST_F(HttpCliTest, FollowsRelocationsWithAndWithoutBodies) {
  ScriptedServer second({
      {"HTTP/1.0 301 Moved\r\nLocation: /abs/dir/page?x=1\r\nContent-Length: 5\r\n\r\nmoved"},
      {"HTTP/1.0 302 Found\r\nLocation: rel.php?y=2\r\n\r\n"},
      {"HTTP/1.0 200 OK\r\n\r\nfinal"},
  });
  ScriptedServer first(
      {{"HTTP/1.0 302 Found\r\nLocation: HTTP://localhost:" + QByteArray::number(second.Port()) + "/start\r\n\r\n"}});
  Get(first.Url("/"));
  EXPECT_EQ(recorder.events, (Events{"connected", "connected", "begin", "data:moved", "end", "connected", "connected",
                                     "begin", "data:final", "end", "done:0"}));
  EXPECT_EQ(recorder.page, "movedfinal");
  ASSERT_EQ(second.Requests().size(), 3);
  EXPECT_EQ(second.Requests()[0], ExpectedRequest("/start", "localhost"));
  EXPECT_EQ(second.Requests()[1], ExpectedRequest("/abs/dir/page?x=1", "localhost"));
  EXPECT_EQ(second.Requests()[2], ExpectedRequest("/abs/dir/rel.php?y=2", "localhost"));
}

TEST_F(HttpCliTest, EndsAfterTwentyRelocations) {
  ScriptedServer server({{"HTTP/1.0 302 Found\r\nLocation: /again\r\n\r\n"}});
  Get(server.Url("/"));
  EXPECT_EQ(recorder.events.back(), "done:10062");
  EXPECT_EQ(server.Requests().size(), 21);
}

const QByteArray kChallenge =
    "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"dkp\"\r\nContent-Length: 6\r\n\r\ndenied";

struct RetryCase {
  const char* label;
  QByteArray secondReply;
  Events events;
};

class BasicRetryTest : public HttpCliTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(BasicRetryTest, RepeatsOnceWithAuthorization) {
  ScriptedServer server({{kChallenge}, {GetParam().secondReply}, {kOk}});
  Get("http://Aladdin:open%20sesame@127.0.0.1:" + QByteArray::number(server.Port()) + "/p");
  EXPECT_EQ(recorder.events, GetParam().events);
  ASSERT_EQ(server.Requests().size(), 2);
  EXPECT_EQ(server.Requests()[0], ExpectedRequest("/p", "127.0.0.1"));
  EXPECT_EQ(server.Requests()[1],
            ExpectedRequest("/p", "127.0.0.1", "Authorization: Basic QWxhZGRpbjpvcGVuJTIwc2VzYW1l\r\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, BasicRetryTest,
    ::testing::Values(RetryCase{"Accepted", kOk,
                                {"connected", "begin", "data:denied", "end", "connected", "begin", "data:page", "end",
                                 "done:0"}},
                      RetryCase{"RefusedAgain", kChallenge,
                                {"connected", "begin", "data:denied", "end", "connected", "begin", "data:denied",
                                 "end", "done:0"}}),
    test::CaseLabel());

TEST_F(HttpCliTest, CredentialsStayWithTheirOrigin) {
  ScriptedServer other({{kChallenge}});
  ScriptedServer origin({{"HTTP/1.0 302 Found\r\nLocation: " + other.Url("/elsewhere") + "\r\n\r\n"}});
  Get("http://user:secret@127.0.0.1:" + QByteArray::number(origin.Port()) + "/");
  EXPECT_EQ(recorder.events.back(), "done:0");
  ASSERT_EQ(other.Requests().size(), 1);
  EXPECT_EQ(other.Requests()[0], ExpectedRequest("/elsewhere", "127.0.0.1"));
}

TEST_F(HttpCliTest, ResetDuringBodyEndsDocumentAndReports10054) {
  ScriptedServer server({{"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\npartial", Exchange::End::Hold}});
  recorder.afterData = [&server] { server.Reset(); };
  Get(server.Url("/"));
  EXPECT_EQ(recorder.events, (Events{"connected", "begin", "data:partial", "end", "done:10054"}));
}

TEST_F(HttpCliTest, RefusedConnectionReports10061) {
  quint16 closedPort = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closedPort = probe.serverPort();
  }
  Get("http://127.0.0.1:" + QByteArray::number(closedPort) + "/");
  EXPECT_EQ(recorder.events, (Events{"connected", "done:10061"}));
}

TEST_F(HttpCliTest, UnknownHostReports11001) {
  const QByteArray host = "no-such-host.invalid";
  ASSERT_EQ(QHostInfo::fromName(QString::fromLatin1(host)).error(), QHostInfo::HostNotFound)
      << "this machine's resolver does not report .invalid names as not found";
  Get("http://" + host + "/");
  EXPECT_EQ(recorder.events, (Events{"done:11001"}));
  EXPECT_FALSE(client.LastErrorText().isEmpty());
}

TEST_F(HttpCliTest, AddressWithoutHostFailsInsideGetASync) {
  for (const QByteArray& url : {QByteArray(), QByteArray("http://")}) {
    recorder.events.clear();
    recorder.doneCount = 0;
    client.URL = url;
    client.GetASync();
    EXPECT_EQ(recorder.events, (Events{"socket-error"})) << url.constData();
    ASSERT_TRUE(recorder.WaitForDone());
    EXPECT_EQ(recorder.events, (Events{"socket-error", "done:10022"})) << url.constData();
  }
}

struct StallCase {
  const char* label;
  QByteArray sent;
  Events events;
};

class StallTest : public HttpCliTest, public ::testing::WithParamInterface<StallCase> {};

TEST_P(StallTest, EndsWith10060) {
  ScriptedServer server({{GetParam().sent, Exchange::End::Hold}});
  client.SetStallTimeoutMs(300);
  Get(server.Url("/"));
  EXPECT_EQ(recorder.events, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, StallTest,
    ::testing::Values(StallCase{"BeforeReply", "", {"connected", "done:10060"}},
                      StallCase{"InHeader", "HTTP/1.0 200 OK\r\nContent-", {"connected", "done:10060"}},
                      StallCase{"InBody", "HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\nabc",
                                {"connected", "begin", "data:abc", "end", "done:10060"}}),
    test::CaseLabel());

struct FaultCase {
  const char* label;
  QByteArray reply;
  std::uint16_t code;
};

class ReplyFaultTest : public HttpCliTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ReplyFaultTest, EndsTheRequestAndANewOneWorks) {
  ScriptedServer server({{GetParam().reply}, {kOk}});
  Get(server.Url("/"));
  EXPECT_EQ(recorder.events, (Events{"connected", "done:" + std::to_string(GetParam().code)}));

  recorder.events.clear();
  recorder.doneCount = 0;
  Get(server.Url("/"));
  EXPECT_EQ(recorder.events, (Events{"connected", "begin", "data:page", "end", "done:0"}));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyFaultTest,
    ::testing::Values(FaultCase{"ClosedWithoutReply", "", 0},
                      FaultCase{"NoBody", "HTTP/1.1 204 No Content\r\n\r\n", 0},
                      FaultCase{"ClosedInHeader", "HTTP/1.1 200 OK\r\nContent-Type: te", 10053},
                      FaultCase{"NotHttp", "<html>hello</html>\r\n", 10041},
                      FaultCase{"HeaderLineTooLong", "HTTP/1.0 200 OK\r\nX: " + QByteArray(70000, 'x') + "\r\n\r\n",
                                10055}),
    test::CaseLabel());

TEST_F(HttpCliTest, RefusesSecondRequestWhileBusy) {
  ScriptedServer server({{kOk}});
  client.URL = server.Url("/");
  client.GetASync();
  EXPECT_FALSE(client.Ready());
  client.URL = "http://127.0.0.1:1/other";
  try {
    client.GetASync();
    ADD_FAILURE() << "no busy exception";
  } catch (const EHttpException& e) {
    EXPECT_STREQ(e.what(), "HTTP component is busy");
    EXPECT_EQ(e.ErrorCode(), 1);
  }
  ASSERT_TRUE(recorder.WaitForDone());
  EXPECT_EQ(recorder.events, (Events{"connected", "begin", "data:page", "end", "done:0"}));
  EXPECT_EQ(server.Requests().size(), 1);
}

TEST_F(HttpCliTest, NewRequestStartsFromInsideRequestDone) {
  ScriptedServer server({{kOk}});
  recorder.afterDone = [this, &server] {
    if (recorder.doneCount > 1) return;
    client.URL = server.Url("/again");
    client.GetASync();
  };
  Get(server.Url("/"));
  ASSERT_TRUE(QTest::qWaitFor([this] { return recorder.doneCount == 2; }, 20000));
  EXPECT_EQ(recorder.events, (Events{"connected", "begin", "data:page", "end", "done:0", "connected", "begin",
                                     "data:page", "end", "done:0"}));
}

TEST_F(HttpCliTest, ExceptionInDocDataDropsTheRestOfTheReply) {
  ScriptedServer server({{"HTTP/1.0 200 OK\r\n\r\nfirst", Exchange::End::Hold}});
  recorder.afterData = [&server] {
    server.SendAndClose("second");
    throw std::runtime_error("handler failed");
  };
  Get(server.Url("/"));
  EXPECT_EQ(recorder.events, (Events{"connected", "begin", "data:first", "done:0"}));
}

TEST_F(HttpCliTest, ExceptionInDocEndStillEndsTheRequest) {
  ScriptedServer server({{"HTTP/1.0 302 Found\r\nLocation: /next\r\nContent-Length: 3\r\n\r\nabc"}, {kOk}});
  client.OnDocEnd = [] { throw std::runtime_error("parser failed"); };
  Get(server.Url("/"));
  EXPECT_EQ(recorder.events, (Events{"connected", "begin", "data:abc", "done:0"}));
  EXPECT_EQ(server.Requests().size(), 1);
}

}  // namespace
}  // namespace updater
