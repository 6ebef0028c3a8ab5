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
#include "text/decimal_number.h"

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
    if (part.size() > 3 || !decimal::Digits<std::uint8_t>(part)) return false;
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
  reader_.emplace(limits);
  if (const auto address = LiteralAddress(target_.host)) return ConnectTo(*address);
  if (IsBracketed(target_.host)) return End(wsa::kHostNotFound, EndDetail::AddressInvalidIPv6);
  EnterStage(Stage::LookingUp);
  lookupId_ = QHostInfo::lookupHost(QString::fromLatin1(target_.host), &context_,
                                    [this](const QHostInfo& info) { OnLookedUp(info); });
}

const ReplyHeader& HttpConnection::Header() const {
  static const ReplyHeader kNone;
  return reader_ ? reader_->Header() : kNone;
}

void HttpConnection::OnLookedUp(const QHostInfo& info) {
  lookupId_ = -1;  // it is over: nothing is left to abort
  if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
    const std::uint16_t code = WsaErrorFor(info.error());
    return End(code ? code : wsa::kHostNotFound, EndDetail::LookupFailed);
  }
  ConnectTo(PreferIPv4(info.addresses()));
}

void HttpConnection::ConnectTo(const QHostAddress& address) {
  EnterStage(Stage::Connecting);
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
  EnterStage(Stage::Reading);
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
    End(wsa::kNoBuffers, EndDetail::OutOfMemory);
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
    return End(wsa::kNoBuffers, EndDetail::OutOfMemory);
  } catch (...) {
    return End(wsa::kNoBuffers, EndDetail::ReplyUnreadable);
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
      End(wsa::kNoBuffers, EndDetail::OutOfMemory);
      return false;
    case Delivery::HandlerThrew:
      // The rest of the reply is dropped. The request ends at once when the
      // reply was complete, else when the server closes.
      EnterStage(Stage::Dropping);
      if (reader_->State() == ReplyState::Complete) End(0, EndDetail::None);
      return false;
  }
  return false;
}

void HttpConnection::AfterRead() {
  switch (reader_->State()) {
    case ReplyState::Reading:
      return;
    case ReplyState::Complete:
      if (!reader_->HeaderRead()) return End(0, EndDetail::None);
      return ReplyRead();
    case ReplyState::Failed: {
      const ReplyFault fault = reader_->Fault();
      return End(ErrorNumberOf(fault), EndDetail::BrokenReply, fault);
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
  if (probe_.WasReset()) return End(wsa::kConnectionReset, EndDetail::ConnectionReset);
  if (stage_ == Stage::Dropping) return End(0, EndDetail::None);
  Read([this] { reader_->Close(); });
}

void HttpConnection::OnSocketFailure(QAbstractSocket::SocketError error) {
  if (error == QAbstractSocket::RemoteHostClosedError) return;  // OnDisconnected follows
  const QString text = socket_->errorString();
  const std::uint16_t code = WsaErrorFor(error, text);
  if (stage_ == Stage::Connecting && IsConnectFailure(code)) {
    // A refused or timed-out attempt is reported like a connection that ends at once.
    listener_.OnSessionConnected();
    return End(code, EndDetail::ConnectFailed);
  }
  if (stage_ == Stage::Connecting && code == wsa::kAccessDenied) return HandshakeFailed(text);
  listener_.OnSocketError();
  if (code == wsa::kAccessDenied) return End(code, EndDetail::TlsFailed, ReplyFault::None, text);
  End(code, EndDetail::SocketFailed);
}

// A handshake that failed before the server sent a certificate may have met
// a server that speaks plain HTTP there; a certificate that is not trusted
// came from a TLS server.
void HttpConnection::HandshakeFailed(const QString& tlsText) {
  listener_.OnSocketError();
  const auto* tls = qobject_cast<const QSslSocket*>(socket_.data());
  if (!tls || !tls->peerCertificateChain().isEmpty())
    return End(wsa::kAccessDenied, EndDetail::TlsFailed, ReplyFault::None, tlsText);
  probe_.Release();
  DiscardSocket(socket_, context_);
  plainHttpProbe_.Start(address_, target_.port, kPlainHttpPatience, [this, tlsText](bool http) {
    End(wsa::kAccessDenied, http ? EndDetail::AnsweredWithoutTls : EndDetail::TlsFailed,
        ReplyFault::None, tlsText);
  });
}

void HttpConnection::OnSpeedCheck() {
  if (stage_ == Stage::Idle || !meter_.TooSlow(LowSpeedMeter::Clock::now())) return;
  // A connection that is still being made is reported as one that ends at once.
  if (stage_ == Stage::Connecting) listener_.OnSessionConnected();
  End(wsa::kTimedOut, EndDetail::TooSlow);
}

// Ends the connection, also one that broke: a body that has begun does not
// end then, since a page that stopped arriving is not a page.
void HttpConnection::End(std::uint16_t code, EndDetail detail, ReplyFault fault,
                         const QString& tlsText) {
  ConnectionEnd end;
  end.code = code;
  end.detail = detail;
  end.replyFault = fault;
  end.tlsText = tlsText;
  end.cutShort = reader_ ? reader_->CutShort() : std::nullopt;
  Close();
  listener_.OnConnectionEnded(end);
}

// The one place the stage changes: what leaving the old stage and entering
// the new one needs is done here, so no stage's end is left to its callers.
void HttpConnection::EnterStage(Stage next) {
  if (next == stage_) return;
  if (stage_ == Stage::Idle) StartSpeedCheck();
  if (stage_ == Stage::LookingUp && lookupId_ >= 0) QHostInfo::abortHostLookup(lookupId_);
  stage_ = next;
  switch (next) {
    case Stage::Reading:
      probe_.Attach(socket_->socketDescriptor());
      break;
    case Stage::Idle:
      speedTimer_.stop();
      plainHttpProbe_.Stop();
      probe_.Release();
      DiscardSocket(socket_, context_);
      break;
    case Stage::LookingUp:
    case Stage::Connecting:
    case Stage::Dropping:
      break;
  }
}

// The low-speed rule runs from the start of the name lookup or the connection.
void HttpConnection::StartSpeedCheck() {
  meter_ = LowSpeedMeter(lowSpeedLimit);
  meter_.Start(LowSpeedMeter::Clock::now());
  speedTimer_.start(
      std::max<int>(1, static_cast<int>(lowSpeedLimit.time.count() / kSpeedChecksPerTime)));
}

void HttpConnection::Close() { EnterStage(Stage::Idle); }

}  // namespace updater
