#pragma once
// https peers for tests: a certificate authority made at test time with the
// openssl command (make_test_authority.sh), a loopback TLS server that answers
// every request with one fixed reply, and an authority put into the system's
// own trust store for as long as a test needs it. That store is a private
// view of the machine's (tests/support/private_trust_store.sh, which ctest
// runs these cases in): the machine's own is never written.
//
// A Windows build under Wine cannot run the Linux openssl, and Wine's
// Schannel cannot serve TLS. There the runner (scripts/windows) makes the
// authorities with the same script, names their folders in
// UPDATER_TEST_TLS_DIR and UPDATER_TEST_SYSTEM_TLS_DIR, and lets nginx
// terminate TLS on UPDATER_TEST_TLS_PORT and UPDATER_TEST_SYSTEM_TLS_PORT,
// passing the bytes unchanged to the test's plain server on
// UPDATER_TEST_TLS_BACKEND_PORT. The second authority is the one the runner
// puts into the store of its private view before Wine starts.

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>
#include <string>

namespace updater::test {

// Which of the two authorities: one that no system trusts, or one that the
// test puts into (on Windows, that the runner has put into) the system store.
enum class Trust { kUnknownToSystem, kSystemStore };

// A certificate authority and a server certificate for the name "localhost"
// alone, signed by it.
class TestAuthority {
 public:
  explicit TestAuthority(Trust trust = Trust::kUnknownToSystem) : trust_(trust) {}
  // False, with the reason in `error`, where none could be made or found.
  bool Create(std::string& error);
  QString CertificatePath() const { return Path(QStringLiteral("ca.pem")); }
  QList<QSslCertificate> Authority() const;
  QSslConfiguration ServerConfiguration() const;

 private:
  QString Path(const QString& name) const;

  Trust trust_;
  QTemporaryDir dir_;
  QString folder_;
};

// Answers each request with `reply` over TLS, then closes.
class TlsServer {
 public:
  TlsServer(const TestAuthority& authority, Trust trust, QByteArray reply);
  ~TlsServer();
  // 0 where it could not listen.
  quint16 Port() const { return port_; }
  const QList<QByteArray>& Requests() const { return requests_; }

 private:
  void Accept();
  void OnBytes(QTcpSocket* socket);

  std::unique_ptr<QTcpServer> server_;
  quint16 port_ = 0;
  QByteArray reply_;
  QByteArray pending_;
  QList<QByteArray> requests_;
};

// Puts an authority into the system's trust store (Debian's
// /usr/local/share/ca-certificates, then update-ca-certificates) and takes it
// out again when it goes, whatever the test did. It does so only in a private
// view of the store, and refuses anywhere else. On Windows the runner has
// done that already, so it only checks that the runner said so.
class SystemTrustedAuthority {
 public:
  explicit SystemTrustedAuthority(std::string name);
  SystemTrustedAuthority(const SystemTrustedAuthority&) = delete;
  SystemTrustedAuthority& operator=(const SystemTrustedAuthority&) = delete;
  ~SystemTrustedAuthority();
  // False, with why in `why`, where this machine gives no private view of the
  // store to write, so that the case skips.
  static bool Available(std::string& why);
  // False, with why in `error`, where putting the authority in failed. Only
  // where Available.
  bool Install(const TestAuthority& authority, std::string& error);

 private:
  std::string name_;
  bool installed_ = false;
};

}  // namespace updater::test
