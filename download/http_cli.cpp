#include "download/http_cli.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <optional>

#include "download/connection_probe.h"
#include "download/http_request.h"
#include "download/http_url.h"
#include "download/reply_reader.h"
#include "download/socket_errors.h"

namespace updater {
namespace {

constexpr int kDefaultStallTimeoutMs = 30 * 1000;
constexpr int kMaxRelocations = 20;

// Four decimal numbers up to 255 separated by dots; such a host needs no lookup.
std::optional<QHostAddress> DottedIPv4(const QByteArray& host) {
  const QList<QByteArray> parts = host.split('.');
  if (parts.size() != 4) return std::nullopt;
  for (const QByteArray& part : parts) {
    if (part.isEmpty() || part.size() > 3) return std::nullopt;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    if (part.toInt() > 255) return std::nullopt;
  }
  return QHostAddress(QString::fromLatin1(host));
}

QHostAddress PreferIPv4(const QList<QHostAddress>& addresses) {
  for (const QHostAddress& address : addresses) {
    if (address.protocol() == QAbstractSocket::IPv4Protocol) return address;
  }
  return addresses.first();
}

bool SameOrigin(const HttpTarget& a, const HttpTarget& b) {
  return a.tls == b.tls && a.port == b.port && a.host.compare(b.host, Qt::CaseInsensitive) == 0;
}

bool IsConnectFailure(QAbstractSocket::SocketError error) {
  return error == QAbstractSocket::ConnectionRefusedError || error == QAbstractSocket::SocketTimeoutError;
}

QString DescribeFault(ReplyFault fault) {
  switch (fault) {
    case ReplyFault::NotHttp:
      return QStringLiteral("The server's reply is not HTTP");
    case ReplyFault::ClosedInHeader:
      return QStringLiteral("The connection closed in the middle of the reply header");
    case ReplyFault::TooLarge:
      return QStringLiteral("The reply is too large");
    case ReplyFault::None:
      break;
  }
  return {};
}

void Fire(const std::function<void()>& event) {
  if (event) event();
}

}  // namespace

class THttpCli::Private : public ReplyListener {
 public:
  explicit Private(THttpCli& owner) : q_(owner) {
    stallTimer_.setSingleShot(true);
    stallTimer_.setInterval(kDefaultStallTimeoutMs);
    QObject::connect(&stallTimer_, &QTimer::timeout, &q_, [this] { OnStalled(); });
  }

  ~Private() override {
    AbortLookup();
    CloseConnection();
  }

  bool ready = true;
  QList<QSslCertificate> trustedCertificates;
  QString lastErrorText;

  void SetStallTimeout(int milliseconds) { stallTimer_.setInterval(milliseconds); }

  std::optional<std::uint64_t> ContentLength() const {
    return reader_ ? reader_->Header().contentLength : std::nullopt;
  }

  void Start(const QByteArray& url) {
    ready = false;
    lastErrorText.clear();
    relocations_ = 0;
    authorize_ = false;
    const std::optional<HttpAddress> address = SplitHttpAddress(url);
    if (!address) {
      lastErrorText = QStringLiteral("The address has no host");
      Fire(q_.OnSocketError);
      return EndRequest(wsa::kInvalidArgument);
    }
    target_ = address->target;
    credentialsOrigin_ = address->target;
    credentials_ = address->credentials;
    OpenConnection();
  }

 private:
  // ReplyListener: the body goes straight to the window's events.
  void OnBodyBegin() override { Fire(q_.OnDocBegin); }
  void OnBodyData(const char* data, std::size_t size) override {
    if (q_.OnDocData) q_.OnDocData(data, static_cast<int>(size));
  }
  void OnBodyEnd() override { Fire(q_.OnDocEnd); }

  void OpenConnection() {
    reader_.emplace(*this);
    sessionConnected_ = false;
    handlerThrew_ = false;
    stallTimer_.start();
    if (const auto address = DottedIPv4(target_.host)) return ConnectTo(*address);
    lookupId_ = QHostInfo::lookupHost(QString::fromLatin1(target_.host), &q_,
                                      [this](const QHostInfo& info) { OnLookedUp(info); });
  }

  void OnLookedUp(const QHostInfo& info) {
    lookupId_ = -1;
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
      lastErrorText = info.errorString();
      const std::uint16_t code = WsaErrorFor(info.error());
      return EndRequest(code ? code : wsa::kHostNotFound);
    }
    stallTimer_.start();
    ConnectTo(PreferIPv4(info.addresses()));
  }

  void ConnectTo(const QHostAddress& address) {
    socket_ = target_.tls ? NewTlsSocket() : new QTcpSocket(&q_);
    QObject::connect(socket_, &QAbstractSocket::readyRead, &q_, [this] { OnReadyRead(); });
    QObject::connect(socket_, &QAbstractSocket::disconnected, &q_, [this] { OnDisconnected(); });
    QObject::connect(socket_, &QAbstractSocket::errorOccurred, &q_,
                     [this](QAbstractSocket::SocketError error) { OnSocketFailure(error); });
    if (auto* tls = qobject_cast<QSslSocket*>(socket_.data())) {
      QObject::connect(tls, &QSslSocket::encrypted, &q_, [this] { OnSessionConnected(); });
      // The certificate is checked against the host name of the address, not the IP.
      tls->connectToHostEncrypted(address.toString(), target_.port, QString::fromLatin1(target_.host));
    } else {
      QObject::connect(socket_, &QAbstractSocket::connected, &q_, [this] { OnSessionConnected(); });
      socket_->connectToHost(address, target_.port);
    }
  }

  QSslSocket* NewTlsSocket() {
    auto* socket = new QSslSocket(&q_);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(trustedCertificates);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket->setSslConfiguration(config);
    return socket;
  }

  void OnSessionConnected() {
    sessionConnected_ = true;
    probe_.Attach(socket_->socketDescriptor());
    stallTimer_.start();
    Fire(q_.OnSessionConnected);
    if (socket_) socket_->write(BuildGetRequest(target_, authorize_ && SameOrigin(target_, credentialsOrigin_)
                                                             ? credentials_
                                                             : std::nullopt));
  }

  void OnReadyRead() {
    stallTimer_.start();
    const QByteArray batch = socket_->readAll();
    if (handlerThrew_ || batch.isEmpty()) return;
    try {
      reader_->Feed(batch);
    } catch (...) {
      return OnHandlerThrew();
    }
    OnReaderProgress();
  }

  void OnReaderProgress() {
    switch (reader_->State()) {
      case ReplyState::Reading:
        return;
      case ReplyState::Complete:
        return OnReplyComplete();
      case ReplyState::Failed:
        lastErrorText = DescribeFault(reader_->Fault());
        return FailTransfer(WsaErrorFor(reader_->Fault()));
    }
  }

  // An event handler threw: the rest of the batch is dropped, and with it the
  // rest of the reply. The request ends at once when the reply was complete,
  // else when the server closes.
  void OnHandlerThrew() {
    handlerThrew_ = true;
    if (reader_->State() == ReplyState::Complete) EndRequest(0);
  }

  void OnDisconnected() {
    if (!sessionConnected_) {
      // Closed during the TLS handshake.
      lastErrorText = socket_->errorString();
      Fire(q_.OnSocketError);
      return EndRequest(wsa::kAccessDenied);
    }
    if (socket_->bytesAvailable() > 0) {
      OnReadyRead();
      if (!socket_) return;
    }
    if (probe_.WasReset()) {
      lastErrorText = QStringLiteral("The connection was reset by the peer");
      return FailTransfer(wsa::kConnectionReset);
    }
    if (handlerThrew_) return EndRequest(0);
    try {
      reader_->Close();
    } catch (...) {
      return EndRequest(0);
    }
    OnReaderProgress();
  }

  void OnSocketFailure(QAbstractSocket::SocketError error) {
    if (error == QAbstractSocket::RemoteHostClosedError) return;  // OnDisconnected follows
    lastErrorText = socket_->errorString();
    const std::uint16_t code = WsaErrorFor(error);
    if (!sessionConnected_ && IsConnectFailure(error)) {
      // A refused or timed-out attempt is reported like a connection that ends at once.
      Fire(q_.OnSessionConnected);
      return EndRequest(code);
    }
    Fire(q_.OnSocketError);
    FailTransfer(code);
  }

  void OnStalled() {
    lastErrorText = QStringLiteral("No progress for %1 ms").arg(stallTimer_.interval());
    if (lookupId_ >= 0) return EndRequest(wsa::kTimedOut);
    if (!sessionConnected_) {
      Fire(q_.OnSessionConnected);
      return EndRequest(wsa::kTimedOut);
    }
    FailTransfer(wsa::kTimedOut);
  }

  // Ends a request whose connection broke: a body that has begun ends with
  // what arrived.
  void FailTransfer(std::uint16_t code) {
    if (reader_ && !handlerThrew_) {
      try {
        reader_->Close();
      } catch (...) {
        // Dropped like any exception of the document events.
      }
    }
    EndRequest(code);
  }

  void OnReplyComplete() {
    CloseConnection();
    const ReplyHeader& header = reader_->Header();
    if (reader_->HeaderRead() && header.location) return Relocate(*header.location);
    if (reader_->HeaderRead() && ShouldRetryWithCredentials(header)) {
      authorize_ = true;
      return OpenConnection();
    }
    EndRequest(0);
  }

  bool ShouldRetryWithCredentials(const ReplyHeader& header) const {
    return header.status == 401 && header.basicAuthOffered && credentials_ && !authorize_ &&
           SameOrigin(target_, credentialsOrigin_);
  }

  void Relocate(const QByteArray& location) {
    if (++relocations_ > kMaxRelocations) {
      lastErrorText = QStringLiteral("Too many relocations");
      return EndRequest(wsa::kTooManyLoops);
    }
    const std::optional<HttpTarget> next = ResolveLocation(target_, location);
    if (!next) {
      lastErrorText = QStringLiteral("The relocation has no host");
      return EndRequest(wsa::kInvalidArgument);
    }
    target_ = *next;
    OpenConnection();
  }

  // The client becomes ready and reports the end in a later event-loop turn.
  void EndRequest(std::uint16_t code) {
    AbortLookup();
    CloseConnection();
    stallTimer_.stop();
    QMetaObject::invokeMethod(
        &q_,
        [this, code] {
          ready = true;
          if (q_.OnRequestDone) q_.OnRequestDone(THttpRequest::httpGET, code);
        },
        Qt::QueuedConnection);
  }

  void AbortLookup() {
    if (lookupId_ >= 0) QHostInfo::abortHostLookup(lookupId_);
    lookupId_ = -1;
  }

  void CloseConnection() {
    probe_.Release();
    if (!socket_) return;
    socket_->disconnect(&q_);
    socket_->abort();
    socket_->deleteLater();
    socket_ = nullptr;
  }

  THttpCli& q_;
  QTimer stallTimer_;
  ConnectionProbe probe_;

  // The request.
  HttpTarget target_;
  HttpTarget credentialsOrigin_;
  std::optional<HttpCredentials> credentials_;
  bool authorize_ = false;  // the Basic retry has begun
  int relocations_ = 0;

  // The connection.
  int lookupId_ = -1;
  QPointer<QTcpSocket> socket_;
  std::optional<ReplyReader> reader_;
  bool sessionConnected_ = false;
  bool handlerThrew_ = false;
};

THttpCli::THttpCli(QObject* parent) : QObject(parent), d_(std::make_unique<Private>(*this)) {}

THttpCli::~THttpCli() = default;

void THttpCli::SetMultiThreaded(bool) {}

void THttpCli::GetASync() {
  if (!d_->ready) throw EHttpException("HTTP component is busy", 1);
  d_->Start(URL);
}

bool THttpCli::Ready() const { return d_->ready; }

std::optional<std::uint64_t> THttpCli::ContentLength() const { return d_->ContentLength(); }

void THttpCli::SetStallTimeoutMs(int milliseconds) { d_->SetStallTimeout(milliseconds); }

void THttpCli::AddTrustedCertificates(const QList<QSslCertificate>& certificates) {
  d_->trustedCertificates += certificates;
}

QString THttpCli::LastErrorText() const { return d_->lastErrorText; }

}  // namespace updater
