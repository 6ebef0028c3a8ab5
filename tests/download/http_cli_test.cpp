#include "download/http_cli.h"

#include <gtest/gtest.h>

#include <QHostInfo>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>
#include <new>

#include "client_recorder.h"
#include "tests/support/case_name.h"
#include "tests/support/scripted_server.h"
#include "tests/support/wine.h"

namespace updater {
namespace {

using test::ClientRecorder;
using test::Exchange;
using test::ScriptedServer;
using Events = std::vector<std::string>;

QByteArray ExpectedRequest(const QByteArray& path, const QByteArray& host,
                           const QByteArray& extraLine = {}) {
  return "GET " + path + " HTTP/1.0\r\n" +
         "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
         "User-Agent: Mozilla/4.0 (compatible; ICS)\r\n"
         "Host: " +
         host +
         "\r\n"
         "Pragma: no-cache\r\n" +
         extraLine + "\r\n";
}

const QByteArray kOk = "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\npage";

class HttpCliTest : public ::testing::Test {
 protected:
  void Get(const QByteArray& url) {
    ASSERT_TRUE(client.GetASync(url.toStdString()));
    ASSERT_TRUE(recorder.WaitForDone()) << "no request done";
  }

  THttpCli client;
  ClientRecorder recorder{client};
};

struct TargetCase {
  const char* label;
  QByteArray path;  // after "localhost:<port>" in the URL field
  QByteArray requestPath;
};

class RequestTargetTest : public HttpCliTest, public ::testing::WithParamInterface<TargetCase> {};

// The host goes into the Host line without the port; the path keeps its query,
// gets its unsafe bytes percent-encoded and loses its fragment.
TEST_P(RequestTargetTest, RequestLineAndHostLine) {
  ScriptedServer server({{kOk}});
  Get("localhost:" + QByteArray::number(server.Port()) + GetParam().path);
  ASSERT_EQ(server.Requests().size(), 1);
  EXPECT_EQ(server.Requests()[0], ExpectedRequest(GetParam().requestPath, "localhost"));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RequestTargetTest,
    ::testing::Values(TargetCase{"Query", "/dkp/list.php?a=1&b=%20", "/dkp/list.php?a=1&b=%20"},
                      TargetCase{"Blanks", "/dkp/my list.php?a b", "/dkp/my%20list.php?a%20b"},
                      TargetCase{"InjectedLine", "/x\rX-Injected: yes", "/x%0DX-Injected:%20yes"},
                      TargetCase{"ControlBytes", QByteArray("/a\0b\n\x7f", 6), "/a%00b%0A%7F"},
                      TargetCase{"Fragment", "/api.php?function=points&format=xml#pool=2",
                                 "/api.php?function=points&format=xml"}),
    test::CaseLabel());

// An IPv6 literal in brackets: the connection goes to it, and the Host line keeps the brackets.
TEST_F(HttpCliTest, BracketedIPv6LiteralInTheAddressAndInALocation) {
  QTcpServer server;
  if (!server.listen(QHostAddress::LocalHostIPv6, 0))
    GTEST_SKIP() << "no IPv6 loopback on this machine";
  QList<QByteArray> requests;
  const QByteArray authority = "[::1]:" + QByteArray::number(server.serverPort());
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    QTcpSocket* socket = server.nextPendingConnection();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
      requests.push_back(socket->readAll());
      socket->write(requests.size() == 1
                        ? "HTTP/1.0 302 Found\r\nLocation: http://" + authority + "/moved\r\n\r\n"
                        : kOk);
      socket->disconnectFromHost();
    });
  });
  Get("http://" + authority + "/first");
  EXPECT_EQ(recorder.events.back(), "done:0");
  ASSERT_EQ(requests.size(), 2);
  EXPECT_EQ(requests[0], ExpectedRequest("/first", "[::1]"));
  EXPECT_EQ(requests[1], ExpectedRequest("/moved", "[::1]"));
  EXPECT_EQ(recorder.page, "page");
}

TEST_F(HttpCliTest, EventsComeInOrderAndRequestDoneInALaterTurn) {
  ScriptedServer server(
      {{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", Exchange::End::Hold}});
  client.OnDocEnd = [this, inner = client.OnDocEnd] {
    inner();
    QMetaObject::invokeMethod(
        &client, [this] { recorder.events.push_back("next-turn"); }, Qt::QueuedConnection);
  };
  Get(server.Url("/"));
  EXPECT_EQ(recorder.events,
            (Events{"connected", "begin", "data:hello", "end", "next-turn", "done:0"}));
  EXPECT_FALSE(recorder.readyAtDocEnd);
  EXPECT_TRUE(recorder.readyAtDone);
  EXPECT_EQ(recorder.end.detail, EndDetail::None);
  EXPECT_EQ(recorder.end.status, 200);
  EXPECT_EQ(recorder.end.reason, "OK");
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
  ScriptedServer first({{"HTTP/1.0 302 Found\r\nLocation: HTTP://localhost:" +
                         QByteArray::number(second.Port()) + "/start\r\n\r\n"}});
  Get(first.Url("/"));
  EXPECT_EQ(recorder.events,
            (Events{"connected", "connected", "begin", "data:moved", "end", "connected",
                    "connected", "begin", "data:final", "end", "done:0"}));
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
    "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"dkp\"\r\nContent-Length: "
    "6\r\n\r\ndenied";

struct RetryCase {
  const char* label;
  QByteArray secondReply;
  Events events;
};

class BasicRetryTest : public HttpCliTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(BasicRetryTest, RepeatsOnceWithAuthorization) {
  ScriptedServer server({{kChallenge}, {GetParam().secondReply}, {kOk}});
  Get("http://u%40x:p%2Fw@127.0.0.1:" + QByteArray::number(server.Port()) + "/p");
  EXPECT_EQ(recorder.events, GetParam().events);
  ASSERT_EQ(server.Requests().size(), 2);
  EXPECT_EQ(server.Requests()[0], ExpectedRequest("/p", "127.0.0.1"));
  EXPECT_EQ(
      server.Requests()[1],
      ExpectedRequest("/p", "127.0.0.1", "Authorization: Basic dUB4OnAvdw==\r\n"));  // "u@x:p/w"
}

INSTANTIATE_TEST_SUITE_P(
    Replies, BasicRetryTest,
    ::testing::Values(RetryCase{"Accepted",
                                kOk,
                                {"connected", "begin", "data:denied", "end", "connected", "begin",
                                 "data:page", "end", "done:0"}},
                      RetryCase{"RefusedAgain",
                                kChallenge,
                                {"connected", "begin", "data:denied", "end", "connected", "begin",
                                 "data:denied", "end", "done:0"}}),
    test::CaseLabel());

TEST_F(HttpCliTest, CredentialsStayWithTheirOrigin) {
  ScriptedServer other({{kChallenge}});
  ScriptedServer origin(
      {{"HTTP/1.0 302 Found\r\nLocation: " + other.Url("/elsewhere") + "\r\n\r\n"}});
  Get("http://user:secret@127.0.0.1:" + QByteArray::number(origin.Port()) + "/");
  EXPECT_EQ(recorder.events.back(), "done:0");
  ASSERT_EQ(other.Requests().size(), 1);
  EXPECT_EQ(other.Requests()[0], ExpectedRequest("/elsewhere", "127.0.0.1"));
}

// A page that stopped arriving is not a page: its body never ends.
TEST_F(HttpCliTest, ResetDuringBodyReports10054AndEndsNoDocument) {
  if (test::RunningUnderWine())
    GTEST_SKIP() << "Wine 8 does not report a peer's reset to the socket as Windows does "
                    "(WSAECONNRESET), so this case cannot be checked here";
  ScriptedServer server(
      {{"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\npartial", Exchange::End::Hold}});
  recorder.afterData = [&server] { server.Reset(); };
  Get(server.Url("/"));
  EXPECT_EQ(recorder.events, (Events{"connected", "begin", "data:partial", "done:10054"}));
}

struct CutCase {
  const char* label;
  QByteArray reply;
  Events events;
};

// A close before the declared length or before the last chunk fails the
// request with 10053 and gives the body no end, so no page is read from it;
// at the exact length, or after the last chunk, the page is whole.
TEST_F(HttpCliTest, ACloseShortOfTheBodysEndFailsTheRequestWithoutEndingTheBody) {
  const QByteArray chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const CutCase cases[] = {
      {"one byte short",
       "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\npage",
       {"connected", "begin", "data:page", "done:10053"}},
      {"the exact length",
       "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\npage",
       {"connected", "begin", "data:page", "end", "done:0"}},
      {"every chunk but the last",
       chunkedHead + "4\r\npage\r\n",
       {"connected", "begin", "data:page", "done:10053"}},
      {"inside a chunk's size line",
       chunkedHead + "4\r\npage\r\n1",
       {"connected", "begin", "data:page", "done:10053"}},
      {"after the last chunk",
       chunkedHead + "4\r\npage\r\n0\r\n\r\n",
       {"connected", "begin", "data:page", "end", "done:0"}},
  };
  for (const CutCase& c : cases) {
    recorder.events.clear();
    recorder.doneCount = 0;
    ScriptedServer server({{c.reply}});
    Get(server.Url("/"));
    EXPECT_EQ(recorder.events, c.events) << c.label;
    EXPECT_EQ(recorder.end.pageEnded, c.events[c.events.size() - 2] == "end") << c.label;
  }
}

TEST_F(HttpCliTest, RefusedConnectionReports10061) {
  Get(test::UnservedAddress());
  EXPECT_EQ(recorder.events, (Events{"connected", "done:10061"}));
}

TEST_F(HttpCliTest, UnknownHostReports11001) {
  const QByteArray host = "no-such-host.invalid";
  ASSERT_EQ(QHostInfo::fromName(QString::fromLatin1(host)).error(), QHostInfo::HostNotFound)
      << "this machine's resolver does not report .invalid names as not found";
  Get("http://" + host + "/");
  EXPECT_EQ(recorder.events, (Events{"done:11001"}));
  EXPECT_EQ(recorder.end.detail, EndDetail::LookupFailed);
}

TEST_F(HttpCliTest, AddressWithoutOrWithUnsafeHostFailsInsideGetASync) {
  for (const QByteArray& url :
       {QByteArray(), QByteArray("http://"), QByteArray("http://127.0.0.1\0.evil.example/", 31),
        QByteArray("http://127.0.0.1\r\nX: y/"), QByteArray("http://my host/")}) {
    recorder.events.clear();
    recorder.doneCount = 0;
    client.GetASync(url.toStdString());
    EXPECT_EQ(recorder.events, (Events{"socket-error"})) << url.toStdString();
    ASSERT_TRUE(recorder.WaitForDone());
    EXPECT_EQ(recorder.events, (Events{"socket-error", "done:10022"})) << url.toStdString();
  }
}

struct LocationCase {
  const char* label;
  QByteArray location;
  QByteArray secondRequestPath;  // empty: no second request
  std::uint16_t code;
};

class LocationOnTheWireTest : public HttpCliTest,
                              public ::testing::WithParamInterface<LocationCase> {};

// Bytes of a Location that would break the request are encoded in the path
// and refused in the host.
TEST_P(LocationOnTheWireTest, NothingUncheckedReachesTheRequest) {
  ScriptedServer server(
      {{"HTTP/1.0 302 Found\r\nLocation: " + GetParam().location + "\r\n\r\n"}, {kOk}});
  Get(server.Url("/dir/start"));
  EXPECT_EQ(recorder.events.back(), "done:" + std::to_string(GetParam().code));
  if (GetParam().secondRequestPath.isEmpty()) {
    EXPECT_EQ(server.Requests().size(), 1);
  } else {
    ASSERT_EQ(server.Requests().size(), 2);
    EXPECT_EQ(server.Requests()[1], ExpectedRequest(GetParam().secondRequestPath, "127.0.0.1"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Locations, LocationOnTheWireTest,
    ::testing::Values(
        LocationCase{"BareCarriageReturn", "/x\rX-Injected: yes", "/x%0DX-Injected:%20yes", 0},
        LocationCase{"Blanks", "/a b c", "/a%20b%20c", 0},
        LocationCase{"NulInPath", QByteArray("next\0.php", 9), "/dir/next%00.php", 0},
        LocationCase{"Fragment", "/page?x=1#members", "/page?x=1", 0},
        LocationCase{"NulInHost", QByteArray("http://127.0.0.1\0.evil.example/", 31), {}, 10041},
        LocationCase{"CarriageReturnsInHost", "http://127.0.0.1\r\r", {}, 10041},
        LocationCase{"BlankInHost", "http://127.0.0.1 .evil/", {}, 10041},
        LocationCase{"NoHost", "http:///x", {}, 10022}),
    test::CaseLabel());

// A server that sends `head` once the request is in (or at once, where the
// client speaks first only inside TLS), then one byte of `drip` per interval,
// and closes after the last one when asked to.
class DripServer {
 public:
  DripServer(QByteArray head, QByteArray drip, int intervalMs, bool closeAtEnd = false)
      : head_(std::move(head)), drip_(std::move(drip)), closeAtEnd_(closeAtEnd) {
    if (!server_.listen(QHostAddress::LocalHost, 0))
      throw std::runtime_error("cannot listen on loopback");
    QObject::connect(&server_, &QTcpServer::newConnection, [this] { Accept(); });
    QObject::connect(&timer_, &QTimer::timeout, [this] { Drip(); });
    timer_.setInterval(intervalMs);
  }

  QByteArray Url(const QByteArray& scheme = "http") const {
    return scheme + "://localhost:" + QByteArray::number(server_.serverPort()) + "/";
  }

 private:
  void Accept() {
    socket_ = server_.nextPendingConnection();
    socket_->write(head_);
    timer_.start();
  }
  void Drip() {
    if (!socket_) return;
    if (sent_ < drip_.size()) socket_->write(drip_.mid(sent_++, 1));
    if (sent_ == drip_.size() && closeAtEnd_) socket_->disconnectFromHost();
  }

  QTcpServer server_;
  QTimer timer_;
  QPointer<QTcpSocket> socket_;
  QByteArray head_;
  QByteArray drip_;
  qsizetype sent_ = 0;
  bool closeAtEnd_;
};

// The events with each run of data reduced to "data", since how much of a
// drip arrives before the limit strikes is the clock's business.
Events WithoutData(Events events) {
  for (std::string& event : events) {
    if (event.rfind("data:", 0) == 0) event = "data";
  }
  return events;
}

struct DripCase {
  const char* label;
  QByteArray scheme;
  QByteArray head;
  QByteArray drip;  // one byte per 40 ms: 25 bytes per second
  Events events;
};

class LowSpeedTest : public HttpCliTest, public ::testing::WithParamInterface<DripCase> {};

TEST_P(LowSpeedTest, EndsWith10060) {
  DripServer server(GetParam().head, GetParam().drip, 40);
  client.SetLimits({.lowSpeed = {.bytesPerSecond = 1024, .time = std::chrono::milliseconds(400)}});
  Get(server.Url(GetParam().scheme));
  EXPECT_EQ(WithoutData(recorder.events), GetParam().events);
}

const QByteArray kDrip(1000, 'a');

INSTANTIATE_TEST_SUITE_P(
    Phases, LowSpeedTest,
    ::testing::Values(
        DripCase{"Idle", "http", "", "", {"connected", "done:10060"}},
        DripCase{
            "InTlsHandshake", "https", "\x16\x03\x03\x40\x00", kDrip, {"connected", "done:10060"}},
        DripCase{"InHeader",
                 "http",
                 "HTTP/1.0 200 OK\r\n",
                 "X-Drip: " + kDrip,
                 {"connected", "done:10060"}},
        DripCase{"InContinueReplies",
                 "http",
                 "",
                 QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(40),
                 {"connected", "done:10060"}},
        DripCase{"InBody",
                 "http",
                 "HTTP/1.0 200 OK\r\nContent-Length: 9999\r\n\r\n",
                 kDrip,
                 {"connected", "begin", "data", "done:10060"}},
        DripCase{"InChunkedBody",
                 "http",
                 "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                 QByteArray("1\r\na\r\n").repeated(200),
                 {"connected", "begin", "data", "done:10060"}}),
    test::CaseLabel());

// A byte every 40 ms is 25 bytes per second, above a limit of 10: the
// transfer runs three times the limit's time and ends normally.
TEST_F(HttpCliTest, ASteadyTransferAboveTheLimitGoesOn) {
  DripServer server("HTTP/1.0 200 OK\r\n\r\n", QByteArray(30, 'b'), 40, true);
  client.SetLimits({.lowSpeed = {.bytesPerSecond = 10, .time = std::chrono::milliseconds(400)}});
  Get(server.Url());
  EXPECT_EQ(WithoutData(recorder.events), (Events{"connected", "begin", "data", "end", "done:0"}));
  EXPECT_EQ(recorder.page, QByteArray(30, 'b'));
}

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
    ::testing::Values(
        FaultCase{"ClosedWithoutReply", "", 0},
        FaultCase{"NoBody", "HTTP/1.1 204 No Content\r\n\r\n", 0},
        FaultCase{"ClosedInHeader", "HTTP/1.1 200 OK\r\nContent-Type: te", 10053},
        FaultCase{"NotHttp", "<html>hello</html>\r\n", 10041},
        FaultCase{"HeaderLineTooLong",
                  "HTTP/1.0 200 OK\r\nX: " + QByteArray(70000, 'x') + "\r\n\r\n", 10055},
        FaultCase{
            "HeaderOver64KiB",
            "HTTP/1.0 200 OK\r\n" + ("X: " + QByteArray(1000, 'x') + "\r\n").repeated(66) + "\r\n",
            10055},
        FaultCase{"HeaderOf101Lines",
                  "HTTP/1.0 200 OK\r\n" + QByteArray("X: y\r\n").repeated(101) + "\r\n", 10055},
        FaultCase{"ElevenContinueReplies",
                  QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(11) + kOk, 10055},
        FaultCase{"DifferingContentLengths",
                  "HTTP/1.0 200 OK\r\nContent-Length: 4\r\nContent-Length: 40\r\n\r\npage", 10041}),
    test::CaseLabel());

TEST_F(HttpCliTest, RefusesSecondRequestWhileBusy) {
  ScriptedServer server({{kOk}});
  ASSERT_TRUE(client.GetASync(server.Url("/").toStdString()));
  EXPECT_FALSE(client.Ready());
  EXPECT_FALSE(client.GetASync("http://127.0.0.1:1/other"));
  ASSERT_TRUE(recorder.WaitForDone());
  EXPECT_EQ(recorder.events, (Events{"connected", "begin", "data:page", "end", "done:0"}));
  EXPECT_EQ(server.Requests().size(), 1);
}

TEST_F(HttpCliTest, NewRequestStartsFromInsideRequestDone) {
  ScriptedServer server({{kOk}});
  recorder.afterDone = [this, &server] {
    if (recorder.doneCount > 1) return;
    client.GetASync(server.Url("/again").toStdString());
  };
  Get(server.Url("/"));
  ASSERT_TRUE(QTest::qWaitFor([this] { return recorder.doneCount == 2; }, 20000));
  EXPECT_EQ(recorder.events, (Events{"connected", "begin", "data:page", "end", "done:0",
                                     "connected", "begin", "data:page", "end", "done:0"}));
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
  ScriptedServer server(
      {{"HTTP/1.0 302 Found\r\nLocation: /next\r\nContent-Length: 3\r\n\r\nabc"}, {kOk}});
  client.OnDocEnd = [] { throw std::runtime_error("parser failed"); };
  Get(server.Url("/"));
  EXPECT_EQ(recorder.events, (Events{"connected", "begin", "data:abc", "done:0"}));
  EXPECT_EQ(server.Requests().size(), 1);
}

struct CapCase {
  const char* label;
  std::vector<Exchange> script;
  Events events;
};

class RequestBodyCapTest : public HttpCliTest, public ::testing::WithParamInterface<CapCase> {};

// The cap covers every body of one request, not each reply.
TEST_P(RequestBodyCapTest, CoversRelocationsAndTheBasicRetry) {
  ScriptedServer server(GetParam().script);
  client.SetLimits({.maxBodyBytes = 8, .lowSpeed = {}});
  Get("http://user:pw@127.0.0.1:" + QByteArray::number(server.Port()) + "/");
  EXPECT_EQ(recorder.events, GetParam().events);

  // The next request has the whole cap again.
  recorder.events.clear();
  recorder.doneCount = 0;
  ScriptedServer small({{kOk}});
  Get(small.Url("/"));
  EXPECT_EQ(recorder.events, (Events{"connected", "begin", "data:page", "end", "done:0"}));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RequestBodyCapTest,
    ::testing::Values(
        CapCase{"Relocations",
                {{"HTTP/1.0 302 Found\r\nLocation: /next\r\nContent-Length: 5\r\n\r\nmoved"},
                 {"HTTP/1.0 200 OK\r\n\r\nfinal page"}},
                {"connected", "begin", "data:moved", "end", "connected", "begin", "data:fin",
                 "done:10055"}},
        CapCase{"BasicRetry",
                {{kChallenge}, {"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\npage"}},
                {"connected", "begin", "data:denied", "end", "connected", "begin", "data:pa",
                 "done:10055"}},
        CapCase{
            "RelocationWithTheCapSpent",
            {{"HTTP/1.0 302 Found\r\nLocation: /next\r\nContent-Length: 8\r\n\r\n12345678"}, {kOk}},
            {"connected", "begin", "data:12345678", "end", "connected", "begin", "done:10055"}}),
    test::CaseLabel());

TEST_F(HttpCliTest, RoomToReserveIsTheAnnouncedLengthWithinWhatTheRequestMayStillDeliver) {
  ScriptedServer server(
      {{"HTTP/1.0 302 Found\r\nLocation: /next\r\nContent-Length: 5\r\n\r\nmoved"},
       {"HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n" + QByteArray(1000, 'x')},
       {"HTTP/1.0 200 OK\r\n\r\nuntil close"}});
  client.SetLimits({.maxBodyBytes = 100, .lowSpeed = {}});
  Get(server.Url("/"));
  recorder.doneCount = 0;
  Get(server.Url("/third"));
  std::vector<std::size_t> rooms;
  for (const BodyStart& start : recorder.starts) rooms.push_back(start.roomToReserve);
  EXPECT_EQ(rooms, (std::vector<std::size_t>{5, 95, 0}));
  EXPECT_EQ(recorder.starts[0].status, 302);
}

struct OutOfMemoryCase {
  const char* label;
  std::function<void(THttpCli&)> failing;  // makes one event handler fail to allocate
  Events events;
};

class OutOfMemoryTest : public HttpCliTest,
                        public ::testing::WithParamInterface<OutOfMemoryCase> {};

TEST_P(OutOfMemoryTest, EndsTheRequestWith10055) {
  ScriptedServer server(
      {{"HTTP/1.0 302 Found\r\nLocation: /next\r\nContent-Length: 3\r\n\r\nabc"}, {kOk}});
  GetParam().failing(client);
  Get(server.Url("/"));
  EXPECT_EQ(recorder.events, GetParam().events);
  EXPECT_EQ(server.Requests().size(), 1);
  EXPECT_EQ(recorder.end.detail, EndDetail::OutOfMemory);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, OutOfMemoryTest,
    ::testing::Values(
        OutOfMemoryCase{
            "InDocBegin",
            [](THttpCli& c) { c.OnDocBegin = [](const BodyStart&) { throw std::bad_alloc(); }; },
            {"connected", "done:10055"}},
        OutOfMemoryCase{
            "InDocData",
            [](THttpCli& c) { c.OnDocData = [](const char*, int) { throw std::bad_alloc(); }; },
            {"connected", "begin", "done:10055"}},
        OutOfMemoryCase{"InDocEnd",
                        [](THttpCli& c) { c.OnDocEnd = [] { throw std::bad_alloc(); }; },
                        {"connected", "begin", "data:abc", "done:10055"}}),
    test::CaseLabel());

// The status line is set once per piece; 1,000 one-byte chunks that arrive
// together must not make 1,000 pieces.
TEST_F(HttpCliTest, OnePiecePerBatchOfReceivedData) {
  const QByteArray chunks = QByteArray("1\r\nx\r\n").repeated(1000);
  ScriptedServer server(
      {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks + "0\r\n\r\n"}});
  Get(server.Url("/"));
  EXPECT_EQ(recorder.page, QByteArray(1000, 'x'));
  EXPECT_LT(recorder.pieces, 10);
  EXPECT_EQ(recorder.events.back(), "done:0");
}

}  // namespace
}  // namespace updater
