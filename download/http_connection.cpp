#include "download/http_connection.h"

#include <QByteArray>
#include <QHostAddress>
#include <QHostInfo>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <algorithm>
#include <new>

#include "download/discard_socket.h"
#include "download/socket_errors.h"
#include "text/ascii_text.h"

namespace updater {
namespace {

// Checks of the low-speed rule per stretch of its time.
constexpr int kSpeedChecksPerTime = 6;

// Four decimal numbers up to 255 separated by dots; such a host needs no lookup.
bool IsDottedIPv4(std::string_view host) {
  int parts = 0;
  while (true) {
    const std::size_t dot = std::min(host.find('.'), host.size());
    const std::string_view part = host.substr(0, dot);
    if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), ascii::IsDigit)) {
      return false;
    }
    if (std::stoi(std::string(part)) > 255) return false;
    ++parts;
    if (dot == host.size()) return parts == 4;
    host.remove_prefix(dot + 1);
  }
}

bool IsBracketed(std::string_view host) { return !host.empty() && host.front() == '['; }

// The address that a host written as a literal names, if it is one.
std::optional<QHostAddress> LiteralAddress(std::string_view host) {
  if (IsBracketed(host) && host.size() >= 2 && host.back() == ']') {
    const QHostAddress address(QString::fromLatin1(host.substr(1, host.size() - 2)));
    return address.protocol() == QAbstractSocket::IPv6Protocol ? std::optional(address)
                                                               : std::nullopt;
  }
  if (IsDottedIPv4(host)) return QHostAddress(QString::fromLatin1(host));
  return std::nullopt;
}

// The name a certificate must carry: the host without an IPv6 literal's brackets.
QString PeerName(std::string_view host) {
  if (IsBracketed(host)) host = host.substr(1, host.size() - 2);
  return QString::fromLatin1(host);
}

QHostAddress PreferIPv4(const QList<QHostAddress>& addresses) {
  for (const QHostAddress& address : addresses) {
    if (address.protocol() == QAbstractSocket::IPv4Protocol) return address;
  }
  return addresses.first();
}

bool IsConnectFailure(std::uint16_t code) {
  return code == wsa::kConnectionRefused || code == wsa::kTimedOut;
}

const QString kOutOfMemory = QStringLiteral("Not enough memory for the reply");

// How long the look for a plain-HTTP answer may add to a failed handshake.
constexpr std::chrono::seconds kPlainHttpPatience{5};

}  // namespace

HttpConnection::HttpConnection(QObject& context, ConnectionListener& listener)
    : context_(context), listener_(listener), plainHttpProbe_(context) {
  QObject::connect(&speedTimer_, &QTimer::timeout, &context_, [this] { OnSpeedCheck(); });
}

HttpConnection::~HttpConnection() { Close(); }

void HttpConnection::Open(const HttpTarget& target, std::string request, ReplyLimits limits) {
  target_ = target;
  request_ = std::move(request);
  answeredWithoutTls_ = false;
  reader_.emplace(limits);
  meter_ = LowSpeedMeter(lowSpeedLimit);
  meter_.Start(LowSpeedMeter::Clock::now());
  speedTimer_.start(
      std::max<int>(1, static_cast<int>(lowSpeedLimit.time.count() / kSpeedChecksPerTime)));
  if (const auto address = LiteralAddress(target_.host)) return ConnectTo(*address);
  if (IsBracketed(target_.host))
    return End(wsa::kHostNotFound, QStringLiteral("The IPv6 address is not valid"));
  SetStage(Stage::LookingUp);
  lookupId_ = QHostInfo::lookupHost(QString::fromLatin1(target_.host), &context_,
                                    [this](const QHostInfo& info) { OnLookedUp(info); });
}

const ReplyHeader& HttpConnection::Header() const {
  static const ReplyHeader kNone;
  return reader_ ? reader_->Header() : kNone;
}

std::optional<BodyCutShort> HttpConnection::CutShort() const {
  return reader_ ? reader_->CutShort() : std::nullopt;
}

ReplyFault HttpConnection::Fault() const { return reader_ ? reader_->Fault() : ReplyFault::None; }

void HttpConnection::OnLookedUp(const QHostInfo& info) {
  // The lookup is over; a connection, or the failure to make one, follows.
  SetStage(Stage::Connecting);
  if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
    const std::uint16_t code = WsaErrorFor(info.error());
    return End(code ? code : wsa::kHostNotFound, info.errorString());
  }
  ConnectTo(PreferIPv4(info.addresses()));
}

void HttpConnection::ConnectTo(const QHostAddress& address) {
  SetStage(Stage::Connecting);
  address_ = address;
  socket_ = target_.tls ? NewTlsSocket() : new QTcpSocket(&context_);
  QObject::connect(socket_, &QAbstractSocket::readyRead, &context_, [this] { OnReadyRead(); });
  QObject::connect(socket_, &QAbstractSocket::disconnected, &context_,
                   [this] { OnDisconnected(); });
  QObject::connect(socket_, &QAbstractSocket::errorOccurred, &context_,
                   [this](QAbstractSocket::SocketError error) { OnSocketFailure(error); });
  if (auto* tls = qobject_cast<QSslSocket*>(socket_.data())) {
    QObject::connect(tls, &QSslSocket::encrypted, &context_, [this] { OnConnected(); });
    // The certificate is checked against the host name of the address, not the IP.
    tls->connectToHostEncrypted(address.toString(), target_.port, PeerName(target_.host));
  } else {
    QObject::connect(socket_, &QAbstractSocket::connected, &context_, [this] { OnConnected(); });
    socket_->connectToHost(address, target_.port);
  }
}

QSslSocket* HttpConnection::NewTlsSocket() {
  auto* socket = new QSslSocket(&context_);
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  // Adding any authority, even none, turns off the loading of the system's
  // roots as they are needed; so the system's roots go in with the added ones.
  if (!trustedCertificates.isEmpty())
    config.setCaCertificates(QSslConfiguration::systemCaCertificates() + trustedCertificates);
  config.setPeerVerifyMode(QSslSocket::VerifyPeer);
  socket->setSslConfiguration(config);
  return socket;
}

void HttpConnection::OnConnected() {
  SetStage(Stage::Reading);
  probe_.Attach(socket_->socketDescriptor());
  listener_.OnSessionConnected();
  if (socket_) socket_->write(request_.data(), static_cast<qint64>(request_.size()));
}

// The batch is taken from the socket's own buffer as one block: when that
// holds the bytes of one receipt, as it does after each notification, the
// block is handed over and no byte is copied.
void HttpConnection::OnReadyRead() {
  try {
    const QByteArray batch = socket_->read(socket_->bytesAvailable());
    if (batch.isEmpty()) return;
    meter_.Count(static_cast<std::uint64_t>(batch.size()));
    if (stage_ == Stage::Dropping) return;
    Read([&] { reader_->Feed(batch.constData(), static_cast<std::size_t>(batch.size())); });
  } catch (const std::bad_alloc&) {
    End(wsa::kNoBuffers, kOutOfMemory);
  }
}

// Runs one step of the reader, hands what it gave of the body on, and acts on
// where the reply now stands. Whatever the reader throws ends the connection:
// it is short of memory or broken, and the reply cannot be trusted further.
template <typename ReaderStep>
void HttpConnection::Read(ReaderStep step) {
  try {
    step();
  } catch (const std::bad_alloc&) {
    return End(wsa::kNoBuffers, kOutOfMemory);
  } catch (...) {
    return End(wsa::kNoBuffers, QStringLiteral("The reply could not be read"));
  }
  if (Deliver()) AfterRead();
}

Delivery HttpConnection::DeliverBatch() {
  const BodyBatch& batch = reader_->Body();
  return batch.Empty() ? Delivery::Done : listener_.OnBodyBatch(batch);
}

// False when the connection ended or the rest of the reply is to be dropped.
bool HttpConnection::Deliver() {
  switch (DeliverBatch()) {
    case Delivery::Done:
      return true;
    case Delivery::OutOfMemory:
      End(wsa::kNoBuffers, kOutOfMemory);
      return false;
    case Delivery::HandlerThrew:
      // The rest of the reply is dropped. The request ends at once when the
      // reply was complete, else when the server closes.
      SetStage(Stage::Dropping);
      if (reader_->State() == ReplyState::Complete) End(0, {});
      return false;
  }
  return false;
}

void HttpConnection::AfterRead() {
  switch (reader_->State()) {
    case ReplyState::Reading:
      return;
    case ReplyState::Complete:
      if (!reader_->HeaderRead()) return End(0, {});
      return ReplyRead();
    case ReplyState::Failed: {
      const ReplyFaultEnd end = EndOf(reader_->Fault());
      return End(end.code, QString::fromLatin1(end.reason));
    }
  }
}

void HttpConnection::ReplyRead() {
  const ReplyHeader header = reader_->Header();  // the listener may open the next connection
  Close();
  listener_.OnReplyRead(header);
}

void HttpConnection::OnDisconnected() {
  // Closed during the TLS handshake.
  if (stage_ == Stage::Connecting) return HandshakeFailed(socket_->errorString());
  if (socket_->bytesAvailable() > 0) {
    OnReadyRead();
    if (!socket_) return;
  }
  if (probe_.WasReset())
    return End(wsa::kConnectionReset, QStringLiteral("The connection was reset by the peer"));
  if (stage_ == Stage::Dropping) return End(0, {});
  Read([this] { reader_->Close(); });
}

void HttpConnection::OnSocketFailure(QAbstractSocket::SocketError error) {
  if (error == QAbstractSocket::RemoteHostClosedError) return;  // OnDisconnected follows
  const QString reason = socket_->errorString();
  const std::uint16_t code = WsaErrorFor(error, reason);
  if (stage_ == Stage::Connecting && IsConnectFailure(code)) {
    // A refused or timed-out attempt is reported like a connection that ends at once.
    listener_.OnSessionConnected();
    return End(code, reason);
  }
  if (stage_ == Stage::Connecting && code == wsa::kAccessDenied) return HandshakeFailed(reason);
  listener_.OnSocketError();
  End(code, reason);
}

// A handshake that failed before the server sent a certificate may have met
// a server that speaks plain HTTP there; a certificate that is not trusted
// came from a TLS server.
void HttpConnection::HandshakeFailed(const QString& reason) {
  listener_.OnSocketError();
  const auto* tls = qobject_cast<const QSslSocket*>(socket_.data());
  if (!tls || !tls->peerCertificateChain().isEmpty()) return End(wsa::kAccessDenied, reason);
  DropSocket();
  plainHttpProbe_.Start(address_, target_.port, kPlainHttpPatience, [this, reason](bool http) {
    answeredWithoutTls_ = http;
    End(wsa::kAccessDenied, reason);
  });
}

void HttpConnection::OnSpeedCheck() {
  if (!meter_.TooSlow(LowSpeedMeter::Clock::now())) return;
  const QString reason = QStringLiteral("Less than %1 bytes per second for %2 ms")
                             .arg(lowSpeedLimit.bytesPerSecond)
                             .arg(lowSpeedLimit.time.count());
  if (stage_ == Stage::Idle) return;
  // A connection that is still being made is reported as one that ends at once.
  if (stage_ == Stage::Connecting) listener_.OnSessionConnected();
  End(wsa::kTimedOut, reason);
}

// Ends the connection, also one that broke: a body that has begun does not
// end then, since a page that stopped arriving is not a page.
void HttpConnection::End(std::uint16_t code, const QString& reason) {
  Close();
  listener_.OnConnectionEnded(code, reason);
}

void HttpConnection::SetStage(Stage stage) { stage_ = stage; }

void HttpConnection::Close() {
  speedTimer_.stop();
  if (stage_ == Stage::LookingUp) QHostInfo::abortHostLookup(lookupId_);
  SetStage(Stage::Idle);
  plainHttpProbe_.Stop();
  DropSocket();
}

void HttpConnection::DropSocket() {
  probe_.Release();
  DiscardSocket(socket_, context_);
}

}  // namespace updater
