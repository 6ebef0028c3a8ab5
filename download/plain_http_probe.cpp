#include "download/plain_http_probe.h"

#include <QByteArray>
#include <QTcpSocket>
#include <utility>

#include "download/discard_socket.h"

namespace updater {
namespace {

// A TLS handshake record of no length, which TLS forbids, then an empty line
// that ends the request of an HTTP server that reads whole lines.
constexpr char kProbeBytes[] = "\x16\x03\x01\x00\x00\r\n\r\n";
constexpr qint64 kProbeSize = sizeof kProbeBytes - 1;

const QByteArray kHttpStart = QByteArrayLiteral("HTTP/");

}  // namespace

PlainHttpProbe::PlainHttpProbe(QObject& context) : context_(context) {
  patience_.setSingleShot(true);
  QObject::connect(&patience_, &QTimer::timeout, &context_, [this] { Finish(false); });
}

PlainHttpProbe::~PlainHttpProbe() { Stop(); }

void PlainHttpProbe::Start(const QHostAddress& address, quint16 port,
                           std::chrono::milliseconds patience,
                           std::function<void(bool answersHttp)> done) {
  Stop();
  done_ = std::move(done);
  socket_ = new QTcpSocket(&context_);
  QObject::connect(socket_, &QAbstractSocket::connected, &context_,
                   [this] { socket_->write(kProbeBytes, kProbeSize); });
  QObject::connect(socket_, &QAbstractSocket::readyRead, &context_, [this] { OnReadyRead(); });
  QObject::connect(socket_, &QAbstractSocket::errorOccurred, &context_, [this] {
    // An answer and its close may come in one go: what arrived is read first.
    if (socket_->bytesAvailable() > 0) return OnReadyRead();
    Finish(false);
  });
  patience_.start(patience);
  socket_->connectToHost(address, port);
}

void PlainHttpProbe::OnReadyRead() {
  if (socket_->bytesAvailable() < kHttpStart.size() &&
      socket_->state() == QAbstractSocket::ConnectedState)
    return;  // more may come
  Finish(socket_->peek(kHttpStart.size()) == kHttpStart);
}

void PlainHttpProbe::Finish(bool answersHttp) {
  std::function<void(bool)> done = std::exchange(done_, nullptr);
  Stop();
  if (done) done(answersHttp);
}

void PlainHttpProbe::Stop() {
  patience_.stop();
  done_ = nullptr;
  DiscardSocket(socket_, context_);
}

}  // namespace updater
