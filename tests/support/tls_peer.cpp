/*
 * Gives the tests an HTTPS peer: a test authority with a server certificate, a server that answers
 * each request with one fixed reply, and a way to put the authority into the system's trust store.
 * On POSIX, Create must succeed before the certificate files are read, whether to configure the
 * server or to install the authority. The store is written only inside a private mount view, and
 * the destructor takes the authority out again. On Windows the authority, the ports and the store
 * entry are expected to be ready beforehand and are found through environment variables.
 */
#include "tests/support/tls_peer.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>

#ifndef _WIN32
#include <linux/magic.h>
#include <sys/vfs.h>

#include <csignal>
#include <filesystem>
#endif

namespace updater::test {
namespace {

#ifdef _WIN32
// Each kind of trust has its own folder and port, so an authority in the system store is kept
// apart from one that is not.
const char* FolderVariable(Trust trust) {
  return trust == Trust::kSystemStore ? "UPDATER_TEST_SYSTEM_TLS_DIR" : "UPDATER_TEST_TLS_DIR";
}
const char* PortVariable(Trust trust) {
  return trust == Trust::kSystemStore ? "UPDATER_TEST_SYSTEM_TLS_PORT" : "UPDATER_TEST_TLS_PORT";
}
#else
const QString kLocalAuthorities = QStringLiteral("/usr/local/share/ca-certificates");
// Install writes to the second folder and update-ca-certificates to the first, so both must be
// private before either is touched.
const char* const kStoreFolders[] = {"/etc/ssl/certs", "/usr/local/share/ca-certificates"};

// True where this process sees the store in a view that
// tests/support/private_trust_store.sh made: in another mount namespace than
// the one the view was made from, each of the store's folders on a tmpfs of
// its own. Else false, with why.
bool InPrivateView(std::string& why) {
  // Holds the link text of the mount namespace that the view was made from, in the form
  // "mnt:[4026531840]".
  const std::string outer = qEnvironmentVariable("UPDATER_TEST_TRUST_VIEW").toStdString();
  if (outer.empty()) {
    why = qEnvironmentVariable("UPDATER_TEST_NO_TRUST_VIEW",
                               QStringLiteral("not run in a private view of the trust store "
                                              "(tests/support/private_trust_store.sh makes "
                                              "one; ctest runs these cases in it)"))
              .toStdString();
    return false;
  }
  std::error_code error;
  // The same text means that no new namespace was entered. A link that cannot be read also counts
  // as no view, so doubt ends in a refusal to write.
  if (std::filesystem::read_symlink("/proc/self/ns/mnt", error).string() == outer || error) {
    why = "UPDATER_TEST_TRUST_VIEW names this process's own mount namespace";
    return false;
  }
  // A namespace of its own is not enough, since its mounts can still show the machine's real
  // folders. A missing folder fails here too, through statfs.
  for (const char* folder : kStoreFolders) {
    struct statfs store {};
    if (statfs(folder, &store) != 0 || store.f_type != TMPFS_MAGIC) {
      why = std::string(folder) + " is not the view's private copy";
      return false;
    }
  }
  return true;
}

// Runs `program` with `arguments` to its end, within two minutes. False, with
// why (`name`, the reason and the program's output), where it failed.
bool RanWell(const QString& program, const QStringList& arguments, const std::string& name,
             std::string& why) {
  QProcess process;
  // Brings the error output into readAll below, so the reason given includes it.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  // The wait also fails when the program cannot start or the 120000 ms run out. The exit status is
  // checked before the code because a crashed program has no meaningful exit code.
  if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
      process.exitCode() == 0) {
    return true;
  }
  why = name + ": " + process.errorString().toStdString() + ": " + process.readAll().toStdString();
  return false;
}

// Runs update-ca-certificates with `options`. False, with why, where it failed.
bool UpdateSystemStore(const QStringList& options, std::string& why) {
  return RanWell(QStringLiteral("update-ca-certificates"), options, "update-ca-certificates", why);
}

// The ending matters: update-ca-certificates takes only files ending in .crt from this folder.
QString LocalAuthorityPath(const std::string& name) {
  return kLocalAuthorities + QLatin1Char('/') + QString::fromStdString(name) +
         QStringLiteral(".crt");
}
#endif

}  // namespace

#ifdef _WIN32
// Makes nothing; it accepts the folder named by the variable if server.pem is in it.
bool TestAuthority::Create(std::string& error) {
  folder_ = qEnvironmentVariable(FolderVariable(trust_));
  if (!folder_.isEmpty() && QFile::exists(Path(QStringLiteral("server.pem")))) return true;
  error = std::string("no test authority: ") + FolderVariable(trust_) +
          " names no folder with one (scripts/windows makes it)";
  return false;
}
#else
// Runs the script through sh with the folder as its one argument. The folder is set first, so Path
// already points there.
bool TestAuthority::Create(std::string& error) {
  folder_ = dir_.path();
  return RanWell(QStringLiteral("sh"), {QStringLiteral(UPDATER_TEST_AUTHORITY_SCRIPT), folder_},
                 "make_test_authority.sh", error);
}
#endif

QString TestAuthority::Path(const QString& name) const { return folder_ + QLatin1Char('/') + name; }

QList<QSslCertificate> TestAuthority::Authority() const {
  return QSslCertificate::fromPath(CertificatePath());
}

// The key must be an EC key in PEM form, which is QSslKey's default encoding. VerifyNone means
// that the client is not asked for a certificate.
QSslConfiguration TestAuthority::ServerConfiguration() const {
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.setLocalCertificate(
      QSslCertificate::fromPath(Path(QStringLiteral("server.pem"))).value(0));
  QFile key(Path(QStringLiteral("server.key")));
  key.open(QIODevice::ReadOnly);
  config.setPrivateKey(QSslKey(&key, QSsl::Ec));
  config.setPeerVerifyMode(QSslSocket::VerifyNone);
  return config;
}

#ifdef _WIN32
// The server is a plain QTcpServer here and speaks no TLS itself. It listens on the backend port,
// while port_ is the one that clients are told, taken from the variable for this trust. An unset
// backend variable reads as 0, and then nothing listens and port_ is left as it was.
TlsServer::TlsServer(const TestAuthority&, Trust trust, QByteArray reply)
    : server_(std::make_unique<QTcpServer>()), reply_(std::move(reply)) {
  const auto backend =
      static_cast<quint16>(qEnvironmentVariableIntValue("UPDATER_TEST_TLS_BACKEND_PORT"));
  if (backend != 0 && server_->listen(QHostAddress::LocalHost, backend))
    port_ = static_cast<quint16>(qEnvironmentVariableIntValue(PortVariable(trust)));
  QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(),
                   [this] { Accept(); });
}
#else
TlsServer::TlsServer(const TestAuthority& authority, Trust, QByteArray reply)
    : reply_(std::move(reply)) {
  // Kept as a QSslServer until it is configured, since the QTcpServer held in server_ has no TLS
  // settings. Port 0 lets the system choose, and port_ is set only if listening worked.
  auto server = std::make_unique<QSslServer>();
  server->setSslConfiguration(authority.ServerConfiguration());
  if (server->listen(QHostAddress::LocalHost, 0)) port_ = server->serverPort();
  server_ = std::move(server);
  // A QSslServer queues a socket only after its handshake. newConnection can come earlier, when
  // nextPendingConnection still has nothing to give.
  QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(),
                   [this] { Accept(); });
}
#endif

TlsServer::~TlsServer() = default;

void TlsServer::Accept() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { OnBytes(socket); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Bytes that arrived before readyRead was connected raise no new signal, so they are read
    // here. With none waiting, the call adds nothing.
    OnBytes(socket);
  }
}

// A request may come in pieces, so bytes gather until the blank line that ends the header. The
// buffer belongs to the server and not to the socket, so clients must send their requests one
// after another.
void TlsServer::OnBytes(QTcpSocket* socket) {
  pending_ += socket->readAll();
  if (!pending_.contains("\r\n\r\n")) return;
  requests_.push_back(pending_);
  pending_.clear();
  socket->write(reply_);
  socket->disconnectFromHost();
}

SystemTrustedAuthority::SystemTrustedAuthority(std::string name) : name_(std::move(name)) {}

#ifdef _WIN32
// Only the port variable is looked at; the reason can be supplied by whoever set up the run.
bool SystemTrustedAuthority::Available(std::string& why) {
  if (qEnvironmentVariableIsSet("UPDATER_TEST_SYSTEM_TLS_PORT")) return true;
  why = qEnvironmentVariable("UPDATER_TEST_NO_TRUST_VIEW",
                             QStringLiteral("no authority in the system store: "
                                            "UPDATER_TEST_SYSTEM_TLS_PORT is not set "
                                            "(scripts/windows puts one there)"))
            .toStdString();
  return false;
}

// Nothing to write, as the authority is expected in the store already; the destructor likewise
// leaves it there.
bool SystemTrustedAuthority::Install(const TestAuthority&, std::string&) { return true; }

SystemTrustedAuthority::~SystemTrustedAuthority() = default;
#else
bool SystemTrustedAuthority::Available(std::string& why) {
  // Looks along PATH first, then in /usr/sbin directly, which an ordinary user's PATH may leave
  // out.
  if (QStandardPaths::findExecutable(QStringLiteral("update-ca-certificates")).isEmpty() &&
      !QFileInfo::exists(QStringLiteral("/usr/sbin/update-ca-certificates"))) {
    why = "update-ca-certificates is not installed";
    return false;
  }
  return InPrivateView(why);
}

bool SystemTrustedAuthority::Install(const TestAuthority& authority, std::string& error) {
  std::string why;
  // Asked again here, so that a caller who did not check first still cannot write to the machine's
  // own store.
  if (!Available(why)) {
    error = "the store cannot be written here: " + why;
    return false;
  }
  const QString path = LocalAuthorityPath(name_);
  // The view's copy of one that the machine's store holds under that name
  // (one that tests which wrote that store left when they were killed).
  QFile::remove(path);
  // QFile::copy does not overwrite, so an old file of that name had to go first.
  if (!QFile::copy(authority.CertificatePath(), path)) {
    error = "cannot write " + path.toStdString();
    return false;
  }
  // Set before the store is rebuilt, so the destructor also cleans up after an update that failed
  // halfway.
  installed_ = true;
  if (!UpdateSystemStore({}, error)) return false;
  // The worst moment to be killed, held for tests/support/kill_in_trust_view.sh
  // to see and kill.
  if (qEnvironmentVariableIsSet("UPDATER_TEST_STOP_WHEN_TRUSTED")) std::raise(SIGSTOP);
  return true;
}

// The next case of the same process finds the view's store as it began. A
// fresh run, since a plain one leaves the links to a removed authority.
SystemTrustedAuthority::~SystemTrustedAuthority() {
  // An Install that was refused or could not copy leaves nothing to undo. A failure of the rebuild
  // below goes unreported, since a destructor has no one to return it to.
  if (!installed_) return;
  QFile::remove(LocalAuthorityPath(name_));
  std::string why;
  UpdateSystemStore({QStringLiteral("--fresh")}, why);
}
#endif

}  // namespace updater::test
