// https against a loopback TLS server whose authority is made at test time
// with the openssl command (make_test_authority.sh), so no real authority
// ever vouches for it. A Windows build under Wine cannot run the Linux
// openssl: there the runner (scripts/windows) makes the authority with the
// same script and names its folder in UPDATER_TEST_TLS_DIR. Wine's Schannel
// cannot serve TLS either, so there the runner's nginx terminates TLS with
// the authority's server certificate on UPDATER_TEST_TLS_PORT and passes the
// bytes unchanged to the test's plain server on UPDATER_TEST_TLS_BACKEND_PORT.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>

#include "client_recorder.h"
#include "download/http_cli.h"

namespace updater {
namespace {

using test::ClientRecorder;
using Events = std::vector<std::string>;

const QByteArray kReply = "HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nsecret";

// A certificate authority and a server certificate for the name "localhost"
// alone, signed by it.
class TestAuthority {
 public:
#ifdef _WIN32
  bool Create(std::string& error) {
    folder_ = qEnvironmentVariable("UPDATER_TEST_TLS_DIR");
    if (!folder_.isEmpty() && QFile::exists(Path("server.pem"))) return true;
    error =
        "no test authority: UPDATER_TEST_TLS_DIR names no folder with one (scripts/windows makes "
        "it)";
    return false;
  }
#else
  bool Create(std::string& error) {
    folder_ = dir_.path();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("sh", {UPDATER_TEST_AUTHORITY_SCRIPT, folder_});
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0) {
      return true;
    }
    error = "make_test_authority.sh: " + process.errorString().toStdString() + ": " +
            process.readAll().toStdString();
    return false;
  }
#endif

  QList<QSslCertificate> Authority() const { return QSslCertificate::fromPath(Path("ca.pem")); }

  QSslConfiguration ServerConfiguration() const {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate::fromPath(Path("server.pem")).value(0));
    QFile key(Path("server.key"));
    key.open(QIODevice::ReadOnly);
    config.setPrivateKey(QSslKey(&key, QSsl::Ec));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    return config;
  }

 private:
  QString Path(const QString& name) const { return folder_ + QLatin1Char('/') + name; }

  QTemporaryDir dir_;
  QString folder_;
};

// Answers each request with kReply over TLS.
class TlsServer {
 public:
#ifdef _WIN32
  explicit TlsServer(const QSslConfiguration&) {
    port_ = qEnvironmentVariableIntValue("UPDATER_TEST_TLS_PORT");
    const auto backend =
        static_cast<quint16>(qEnvironmentVariableIntValue("UPDATER_TEST_TLS_BACKEND_PORT"));
    if (backend == 0 || !server_.listen(QHostAddress::LocalHost, backend)) port_ = 0;
    Connect();
  }

  quint16 Port() const { return port_; }
#else
  explicit TlsServer(const QSslConfiguration& config) {
    server_.setSslConfiguration(config);
    server_.listen(QHostAddress::LocalHost, 0);
    Connect();
  }

  quint16 Port() const { return server_.serverPort(); }
#endif
  const QList<QByteArray>& Requests() const { return requests_; }

 private:
  void Connect() {
    QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_,
                     [this] { Accept(); });
  }

  void Accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { OnBytes(socket); });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      OnBytes(socket);
    }
  }

  void OnBytes(QTcpSocket* socket) {
    pending_ += socket->readAll();
    if (!pending_.contains("\r\n\r\n")) return;
    requests_.push_back(pending_);
    pending_.clear();
    socket->write(kReply);
    socket->disconnectFromHost();
  }

#ifdef _WIN32
  QTcpServer server_;
  quint16 port_ = 0;
#else
  QSslServer server_;
#endif
  QByteArray pending_;
  QList<QByteArray> requests_;
};

class TlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QSslSocket::supportsSsl()) << "Qt has no TLS backend";
    std::string error;
    ASSERT_TRUE(authority_.Create(error)) << error;
    server_ = std::make_unique<TlsServer>(authority_.ServerConfiguration());
    ASSERT_NE(server_->Port(), 0) << "no TLS server";
  }

  void Get(const QByteArray& host) {
    client_.URL = "https://" + host + ":" + QByteArray::number(server_->Port()) + "/standings";
    client_.GetASync();
    ASSERT_TRUE(recorder_.WaitForDone());
  }

  TestAuthority authority_;
  std::unique_ptr<TlsServer> server_;
  THttpCli client_;
  ClientRecorder recorder_{client_};
};

TEST_F(TlsTest, UntrustedAuthorityIsRefused) {
  Get("localhost");
  EXPECT_EQ(recorder_.events, (Events{"socket-error", "done:10013"}));
  EXPECT_TRUE(client_.LastErrorText().contains("certificate", Qt::CaseInsensitive))
      << client_.LastErrorText().toStdString();
  EXPECT_TRUE(server_->Requests().isEmpty());
}

TEST_F(TlsTest, TrustedAuthorityIsAccepted) {
  client_.AddTrustedCertificates(authority_.Authority());
  Get("localhost");
  EXPECT_EQ(recorder_.events, (Events{"connected", "begin", "data:secret", "end", "done:0"}))
      << client_.LastErrorText().toStdString();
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
  client_.AddTrustedCertificates(authority_.Authority());
  Get("127.0.0.1");
  EXPECT_EQ(recorder_.events, (Events{"socket-error", "done:10013"}));
  EXPECT_TRUE(server_->Requests().isEmpty());
}

}  // namespace
}  // namespace updater
