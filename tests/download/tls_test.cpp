// https against loopback TLS servers whose authorities are made at test time
// (tests/support/tls_peer.h): one that no system trusts, and one that the
// test puts into the system's own trust store, which is the store a user's
// program asks: the store of a private view of the machine's, which ctest
// runs these cases in.

#include <gtest/gtest.h>

#include <QSslSocket>

#include "client_recorder.h"
#include "download/http_cli.h"
#include "tests/support/case_name.h"
#include "tests/support/plain_server.h"
#include "tests/support/tls_peer.h"

namespace updater {
namespace {

using test::ClientRecorder;
using test::PlainServer;
using test::SystemTrustedAuthority;
using test::TestAuthority;
using test::TlsServer;
using test::Trust;
using Events = std::vector<std::string>;

const QByteArray kReply = "HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nsecret";

class TlsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(QSslSocket::supportsSsl()) << "Qt has no TLS backend"; }

  // Serves kReply with a certificate of a new authority that no system trusts.
  void Serve() {
    ASSERT_NO_FATAL_FAILURE(MakeAuthority(Trust::kUnknownToSystem));
    StartServer(Trust::kUnknownToSystem);
  }

  // Serves kReply with an authority that the system's store trusts, and
  // skips where the store cannot be written.
  void ServeSystemTrusted() {
    std::string why;
    if (!SystemTrustedAuthority::Available(why)) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(MakeAuthority(Trust::kSystemStore));
    ASSERT_TRUE(systemStore_.Install(*authority_, why)) << why;
    StartServer(Trust::kSystemStore);
  }

  void MakeAuthority(Trust trust) {
    authority_ = std::make_unique<TestAuthority>(trust);
    std::string error;
    ASSERT_TRUE(authority_->Create(error)) << error;
  }

  void StartServer(Trust trust) {
    server_ = std::make_unique<TlsServer>(*authority_, trust, kReply);
    ASSERT_NE(server_->Port(), 0) << "no TLS server";
  }

  void Get(const QByteArray& host) {
    client_.GetASync("https://" + host.toStdString() + ":" + std::to_string(server_->Port()) +
                     "/standings");
    ASSERT_TRUE(recorder_.WaitForDone());
  }

  void ExpectAccepted() {
    EXPECT_EQ(recorder_.events, (Events{"connected", "begin", "data:secret", "end", "done:0"}))
        << recorder_.end.tlsText.toStdString();
  }

  SystemTrustedAuthority systemStore_{"updater-download-test"};
  std::unique_ptr<TestAuthority> authority_;
  std::unique_ptr<TlsServer> server_;
  THttpCli client_;
  ClientRecorder recorder_{client_};
};

TEST_F(TlsTest, UntrustedAuthorityIsRefused) {
  Serve();
  Get("localhost");
  EXPECT_EQ(recorder_.events, (Events{"socket-error", "done:10013"}));
  EXPECT_EQ(recorder_.end.detail, EndDetail::TlsFailed) << "a TLS server taken for a plain one";
  EXPECT_TRUE(recorder_.end.tlsText.contains("certificate", Qt::CaseInsensitive))
      << recorder_.end.tlsText.toStdString();
  EXPECT_TRUE(server_->Requests().isEmpty());
}

TEST_F(TlsTest, TrustedAuthorityIsAccepted) {
  Serve();
  client_.AddTrustedCertificates(authority_->Authority());
  Get("localhost");
  ExpectAccepted();
  ASSERT_EQ(server_->Requests().size(), 1);
  EXPECT_EQ(server_->Requests()[0],
            "GET /standings HTTP/1.0\r\n"
            "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
            "User-Agent: Mozilla/4.0 (compatible; ICS)\r\n"
            "Host: localhost\r\n"
            "Pragma: no-cache\r\n"
            "\r\n");
}

TEST_F(TlsTest, CertificateForAnotherNameIsRefused) {
  Serve();
  client_.AddTrustedCertificates(authority_->Authority());
  Get("127.0.0.1");
  EXPECT_EQ(recorder_.events, (Events{"socket-error", "done:10013"}));
  EXPECT_TRUE(server_->Requests().isEmpty());
}

// What a user's program does: nothing added, the system's store decides.
TEST_F(TlsTest, AuthorityOfTheSystemStoreIsAccepted) {
  ServeSystemTrusted();
  if (IsSkipped() || HasFatalFailure()) return;
  Get("localhost");
  ExpectAccepted();
}

// An authority added beside the system's store does not replace it.
TEST_F(TlsTest, AddedAuthorityKeepsTheSystemStore) {
  ServeSystemTrusted();
  if (IsSkipped() || HasFatalFailure()) return;
  TestAuthority other;
  std::string error;
  ASSERT_TRUE(other.Create(error)) << error;
  client_.AddTrustedCertificates(other.Authority());
  Get("localhost");
  ExpectAccepted();
}

// ---- An https address of a server without TLS ----------------------------------

struct PlainServerCase {
  const char* label;
  QByteArray answer;
  bool answersWithoutTls;
};

void PrintTo(const PlainServerCase& row, std::ostream* out) { *out << row.label; }

class PlainServerTest : public TlsTest, public testing::WithParamInterface<PlainServerCase> {};

// The handshake fails under every TLS backend, each with its own text; the
// client then tells an HTTP server from one that says nothing or something else.
TEST_P(PlainServerTest, AHandshakeWithAServerWithoutTlsFailsAndSaysWhetherItSpeaksHttp) {
  PlainServer plain(GetParam().answer);
  client_.GetASync("https://127.0.0.1:" + std::to_string(plain.Port()) + "/standings");
  ASSERT_TRUE(recorder_.WaitForDone());
  EXPECT_EQ(recorder_.events, (Events{"socket-error", "done:10013"}))
      << recorder_.end.tlsText.toStdString();
  EXPECT_EQ(recorder_.end.detail == EndDetail::AnsweredWithoutTls, GetParam().answersWithoutTls)
      << recorder_.end.tlsText.toStdString();
  EXPECT_EQ(plain.Connections(), 2) << "the handshake's and the plain look's";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PlainServerTest,
    testing::Values(PlainServerCase{"BadRequest",
                                    "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n"
                                    "Connection: close\r\n\r\n",
                                    true},
                    PlainServerCase{"Http10", "HTTP/1.0 400 Bad request\r\n\r\n", true},
                    PlainServerCase{"NoAnswer", "", false},
                    PlainServerCase{"AnotherProtocol", "SSH-2.0-OpenSSH_9.2\r\n", false}),
    test::CaseLabel());

}  // namespace
}  // namespace updater
