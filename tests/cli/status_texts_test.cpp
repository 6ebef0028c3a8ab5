// The texts a download ends with: the specified text first, its reason after
// it in parentheses.

#include "app/status_texts.h"

#include <gtest/gtest.h>

#include <QTcpServer>

#include "download/http_cli.h"
#include "tests/download/client_recorder.h"
#include "tests/support/scripted_server.h"

namespace updater {
namespace {

using test::ClientRecorder;
using test::ScriptedServer;

TEST(ErrorCodeText, EachNumberOfTheTableFollowedByItsReason) {
  struct Case {
    std::uint16_t code;
    QString failureText;
    const char* shown;
  };
  const Case cases[] = {
      {10061,
       {},
       "Error code: 10061 (the connection was refused: nothing listens at that host and port)"},
      {11001, {}, "Error code: 11001 (the host name does not exist)"},
      {10062, {}, "Error code: 10062 (more than 20 relocations in one request)"},
      {10060,
       {},
       "Error code: 10060 (timed out: less than 1,024 bytes per second over 30 seconds)"},
      // A TLS failure names what failed; other numbers keep the table's reason alone.
      {10013, "The certificate has expired",
       "Error code: 10013 (the TLS handshake failed or the server's certificate is not trusted: "
       "The certificate has expired)"},
      {10013,
       {},
       "Error code: 10013 (the TLS handshake failed or the server's certificate is not trusted)"},
      {10051, "Network unreachable", "Error code: 10051 (the network is unreachable)"},
      // A number without a reason of its own stands alone.
      {10999, {}, "Error code: 10999"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ErrorCodeText(c.code, c.failureText).toStdString(), c.shown) << c.code;
}

// Every number a request can end with has a reason.
TEST(ErrorCodeText, NoNumberOfTheClientStandsAlone) {
  for (const std::uint16_t code :
       {10013, 10022, 10035, 10036, 10040, 10041, 10045, 10048, 10049, 10051,
        10053, 10054, 10055, 10060, 10061, 10062, 10065, 10107, 11001, 11002}) {
    const QString shown = ErrorCodeText(code, {});
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Error code: %1 (").arg(code))) << code;
    EXPECT_TRUE(shown.endsWith(QLatin1Char(')'))) << code;
  }
}

TEST(NoMembersText, SaysWhatTheSiteAnswered) {
  struct Case {
    int status;
    QByteArray reason;
    const char* shown;
  };
  const Case cases[] = {
      {200, "OK", "file downloaded (no member links on this page)"},
      {404, "Not Found",
       "file downloaded (no members on this page; the site answered 404 Not Found)"},
      {401, "Unauthorized",
       "file downloaded (no members on this page; the site answered 401 Unauthorized: put the user "
       "name and password into the address)"},
      {503, "Service Unavailable",
       "file downloaded (no members on this page; the site answered 503 Service Unavailable: try "
       "again later)"},
      {500, "", "file downloaded (no members on this page; the site answered 500)"},
      // The reason phrase is the site's: no control byte or other byte beyond
      // printable ASCII reaches the text, and a long one is cut.
      {403, QByteArray("Go\x1b[2Jaway\xe9", 11),
       "file downloaded (no members on this page; the site answered 403 Go?[2Jaway?)"},
      {418, QByteArray(200, 'y'),
       "file downloaded (no members on this page; the site answered 418 yyyyyyyyyyyyyyyyyyyyyyyyyy"
       "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NoMembersText(c.status, c.reason).toStdString(), c.shown) << c.status;
}

// A client's request of `url`, and the status text once it is done.
struct DoneRequest {
  explicit DoneRequest(const QByteArray& url) {
    client.URL = url;
    client.GetASync();
    EXPECT_TRUE(recorder.WaitForDone()) << "no request done";
  }
  QString Text() const {
    const std::string& done = recorder.events.back();
    const auto code = static_cast<std::uint16_t>(std::stoi(done.substr(done.find(':') + 1)));
    return RequestDoneText(client, code, QStringLiteral("Requesting URL to webserver"));
  }

  THttpCli client;
  ClientRecorder recorder{client};
};

TEST(RequestDoneText, ARequestWithoutAPageSaysWhatTheLastReplyWas) {
  struct Case {
    const char* what;
    std::vector<test::Exchange> script;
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
    EXPECT_EQ(DoneRequest(server.Url("/")).Text().toStdString(), c.shown) << c.what;
  }
}

// A close short of the declared length or of the last chunk says how far
// the page got, its numbers grouped by thousands.
TEST(RequestDoneText, APageCutShortByTheCloseSaysHowFarItGot) {
  const QByteArray chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  struct Case {
    const char* what;
    test::Exchange reply;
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
    EXPECT_EQ(DoneRequest(server.Url("/")).Text().toStdString(), c.shown) << c.what;
  }
}

// The page's own text stands; the client gives the status of the reply whose
// body it was, not the relocation's before it.
TEST(RequestDoneText, APageLeavesItsOwnTextAndGivesItsStatus) {
  ScriptedServer server({{"HTTP/1.0 302 Found\r\nLocation: /next\r\n\r\n"},
                         {"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone"}});
  THttpCli client;
  ClientRecorder recorder{client};
  int statusAtDocEnd = 0;
  QByteArray reasonAtDocEnd;
  client.OnDocEnd = [&, inner = client.OnDocEnd] {
    inner();
    statusAtDocEnd = client.StatusCode();
    reasonAtDocEnd = client.ReasonPhrase();
  };
  client.URL = server.Url("/");
  client.GetASync();
  ASSERT_TRUE(recorder.WaitForDone());
  EXPECT_EQ(RequestDoneText(client, 0, QStringLiteral("file downloaded")), QString());
  EXPECT_EQ(statusAtDocEnd, 404);
  EXPECT_EQ(reasonAtDocEnd, "Not Found");
  EXPECT_TRUE(client.PageEnded());
}

TEST(RequestDoneText, AFailedRequestGivesItsErrorCode) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const quint16 port = closed.serverPort();
  closed.close();
  EXPECT_EQ(DoneRequest("http://127.0.0.1:" + QByteArray::number(port) + "/").Text(),
            ErrorCodeText(10061, {}));
}

}  // namespace
}  // namespace updater
