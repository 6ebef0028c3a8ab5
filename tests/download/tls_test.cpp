// https against a loopback TLS server whose authority is made at test time
// with the openssl command, so no real authority ever vouches for it.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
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
  bool Create(std::string& error) {
    openssl_ = QStandardPaths::findExecutable("openssl");
    if (openssl_.isEmpty()) {
      error = "openssl is not installed";
      return false;
    }
    QFile extensions(dir_.filePath("server.ext"));
    if (!extensions.open(QIODevice::WriteOnly)) return false;
    extensions.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    extensions.close();
    const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    return Run({"req", "-x509", "-days", "2", "-subj", "/CN=Download Test CA", "-addext",
                "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
                "-keyout", Path("ca.key"), "-out", Path("ca.pem")},
               ec, error) &&
           Run({"req", "-subj", "/CN=localhost", "-keyout", Path("server.key"), "-out", Path("server.csr")}, ec,
               error) &&
           Run({"x509", "-req", "-days", "2", "-in", Path("server.csr"), "-CA", Path("ca.pem"), "-CAkey",
                Path("ca.key"), "-CAcreateserial", "-extfile", Path("server.ext"), "-out", Path("server.pem")},
               {}, error);
  }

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
  QString Path(const QString& name) const { return dir_.filePath(name); }

  bool Run(QStringList arguments, const QStringList& more, std::string& error) {
    arguments += more;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(openssl_, arguments);
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
      return true;
    }
    error = "openssl " + arguments.join(' ').toStdString() + ": " + process.readAll().toStdString();
    return false;
  }

  QString openssl_;
  QTemporaryDir dir_;
};

// Answers each request with kReply over TLS.
class TlsServer {
 public:
  explicit TlsServer(const QSslConfiguration& config) {
    server_.setSslConfiguration(config);
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] { Accept(); });
  }

  quint16 Port() const { return server_.serverPort(); }
  const QList<QByteArray>& Requests() const { return requests_; }

 private:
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

  QSslServer server_;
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
    ASSERT_NE(server_->Port(), 0);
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
  EXPECT_EQ(recorder_.events, (Events{"connected", "begin", "data:secret", "end", "done:0"}));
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
