/*
 * Listens on a loopback port and answers connections with one scripted reply. A ReplyWriter, owned
 * by its socket, gathers request bytes until the blank line that ends the header, then queues
 * head, filler and tail. Socket signals drive each step, so the server's thread must run an event
 * loop.
 */
#include "tests/faults/loopback_server.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <algorithm>

namespace updater::test {
namespace {

constexpr qint64 kBlockBytes = 1024 * 1024;
// Checked before a block is added, so the filler loop can leave just under 5 MiB queued, not 4.
constexpr qint64 kQueuedLimit = 4 * kBlockBytes;

// Sends the reply on one connection, topping up the socket's queue as it drains.
class ReplyWriter : public QObject {
 public:
  ReplyWriter(QTcpSocket* socket, const ScriptedReply& reply)
      : QObject(socket), socket_(socket), reply_(reply), block_(kBlockBytes, 'x') {
    connect(socket, &QTcpSocket::readyRead, this, [this] { OnRequestBytes(); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this] { Pump(); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }

 private:
  void OnRequestBytes() {
    request_ += socket_->readAll();
    // The header may arrive in pieces, so the search covers everything gathered so far.
    if (started_ || !request_.contains("\r\n\r\n")) return;
    started_ = true;
    socket_->write(reply_.head);
    Pump();
  }

  bool FillerLeft() const { return !reply_.fillBytes || filled_ < *reply_.fillBytes; }

  void Pump() {
    if (!started_ || closing_) return;
    while (socket_->bytesToWrite() < kQueuedLimit && FillerLeft()) {
      const qint64 left = reply_.fillBytes ? static_cast<qint64>(*reply_.fillBytes - filled_) : kBlockBytes;
      const qint64 size = std::min(kBlockBytes, left);
      socket_->write(block_.constData(), size);
      filled_ += static_cast<std::uint64_t>(size);
    }
    if (FillerLeft()) return;
    // Set before the tail is queued: later bytesWritten signals call Pump() again and would
    // otherwise repeat it.
    closing_ = true;
    socket_->write(reply_.tail);
    socket_->disconnectFromHost();  // after the queued bytes are out
  }

  QTcpSocket* socket_;
  const ScriptedReply& reply_;
  const QByteArray block_;
  QByteArray request_;
  bool started_ = false;
  bool closing_ = false;
  std::uint64_t filled_ = 0;
};

}  // namespace

LoopbackServer::LoopbackServer(ScriptedReply reply) : reply_(std::move(reply)) {
  connect(&server_, &QTcpServer::newConnection, this, [this] { Accept(); });
  // With no port given, the system picks a free one, which Url() reads back.
  server_.listen(QHostAddress::LocalHost);
}

QString LoopbackServer::Url() const {
  return QStringLiteral("http://127.0.0.1:%1/dkp/listmembers.php").arg(server_.serverPort());
}

void LoopbackServer::Accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) new ReplyWriter(socket, reply_);
}

}  // namespace updater::test
