// A standings page over https, through the real window: the site's
// authority is one that the system's own trust store knows, as a real
// site's is, and nothing is added to the client. An authority that the
// system does not know is refused.

#include <QSslSocket>

#include "tests/gui/parse_fixture.h"
#include "tests/support/plain_server.h"
#include "tests/support/tls_peer.h"

namespace updater {
namespace {

using test::SystemTrustedAuthority;
using test::TestAuthority;
using test::TlsServer;
using test::Trust;

class HttpsSite : public test::ParseTest {
 protected:
  void MakeAuthority(Trust trust) {
    ASSERT_TRUE(QSslSocket::supportsSsl()) << "Qt has no TLS backend";
    authority_ = std::make_unique<TestAuthority>(trust);
    std::string error;
    ASSERT_TRUE(authority_->Create(error)) << error;
  }

  void StartServer(Trust trust) {
    const QByteArray page =
        test::MemberLines("Aldric", "152.50") + test::MemberLines("Zo\xC3\xAB", "-3.70");
    server_ = std::make_unique<TlsServer>(*authority_, trust, test::Reply(page));
    ASSERT_NE(server_->Port(), 0) << "no TLS server";
  }

  void ParseAndWait() {
    Parse("https://localhost:" + QByteArray::number(server_->Port()) + "/dkp/listmembers.php");
    QTRY_VERIFY_WITH_TIMEOUT(
        shown_.contains("file downloaded") || shown_.filter("Error code").size() > 0, 20000);
  }

  SystemTrustedAuthority systemStore_{"updater-window-test"};
  std::unique_ptr<TestAuthority> authority_;
  std::unique_ptr<TlsServer> server_;
};

TEST_F(HttpsSite, AuthorityOfTheSystemStoreListsTheMembers) {
  std::string why;
  if (!SystemTrustedAuthority::Available(why)) GTEST_SKIP() << why;
  ASSERT_NO_FATAL_FAILURE(MakeAuthority(Trust::kSystemStore));
  ASSERT_TRUE(systemStore_.Install(*authority_, why)) << why;
  ASSERT_NO_FATAL_FAILURE(StartServer(Trust::kSystemStore));
  ParseAndWait();
  EXPECT_EQ(shown_.last(), "file downloaded") << shown_.join(" | ").toStdString();
  EXPECT_EQ(ShownRows(), (QList<QStringList>{{"Aldric", "152"}, {"Zo\u00EB", "-3"}}));
}

TEST_F(HttpsSite, AuthorityUnknownToTheSystemIsRefused) {
  ASSERT_NO_FATAL_FAILURE(MakeAuthority(Trust::kUnknownToSystem));
  ASSERT_NO_FATAL_FAILURE(StartServer(Trust::kUnknownToSystem));
  ParseAndWait();
  EXPECT_TRUE(
      shown_.last().startsWith("Error code: 10013 (the TLS handshake failed or the "
                               "server's certificate is not trusted"))
      << shown_.join(" | ").toStdString();
  EXPECT_TRUE(ShownRows().isEmpty());
  EXPECT_TRUE(server_->Requests().isEmpty());
}

// The handshake's own text differs by TLS backend; the status line says what
// to do whichever it is.
TEST_F(HttpsSite, ASiteWithoutTlsIsNamedWithTheRemedy) {
  const test::PlainServer plain("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
  Parse("https://127.0.0.1:" + QByteArray::number(plain.Port()) + "/dkp/listmembers.php");
  QTRY_VERIFY_WITH_TIMEOUT(shown_.filter("Error code").size() > 0, 20000);
  EXPECT_EQ(shown_.last(),
            "Error code: 10013 (the site answers without TLS: write http:// instead of https:// "
            "at the address's start)")
      << shown_.join(" | ").toStdString();
  EXPECT_TRUE(ShownRows().isEmpty());
}

}  // namespace
}  // namespace updater
