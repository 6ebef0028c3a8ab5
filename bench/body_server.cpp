/*
 * Prepares the head, one block, the remainder and the tail before the first connection, so that
 * serving only queues ready bytes. One thread owns the listener and takes connections one after
 * another with Qt's blocking waits, without an event loop. The constructor waits on port_ for the
 * outcome of listening, and the destructor ends the loop through stop_.
 */
#include "bench/body_server.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>

namespace updater::bench {
namespace {

constexpr std::uint64_t kBlockDataBytes = 64 * 1024;
constexpr qint64 kQueuedLimit = 4 * 1024 * 1024;
constexpr int kPollMs = 50;

QByteArray Head(std::uint64_t bodyBytes, BodyFraming framing) {
  if (framing == BodyFraming::Plain)
    return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(bodyBytes) + "\r\n\r\n";
  return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
}

// The wire bytes of one block of body data.
QByteArray Block(std::uint64_t dataBytes, BodyFraming framing) {
  const auto size = static_cast<qsizetype>(dataBytes);
  if (framing == BodyFraming::Plain) return QByteArray(size, 'x');
  return QByteArray("1\r\nx\r\n").repeated(size);
}

QByteArray Tail(BodyFraming framing) {
  return framing == BodyFraming::Plain ? QByteArray() : "0\r\n\r\n";
}

bool WaitForRequest(QTcpSocket& socket) {
  QByteArray request;
  while (!request.contains("\r\n\r\n")) {
    if (!socket.waitForReadyRead(10 * 1000)) return false;
    request += socket.readAll();
  }
  return true;
}

void Send(QTcpSocket& socket, const QByteArray& bytes) {
  socket.write(bytes);
  // With no event loop on this thread, the wait is also what moves the bytes out. It ends at 4 MiB
  // queued or less, or when a wait fails.
  while (socket.bytesToWrite() > kQueuedLimit && socket.waitForBytesWritten(10 * 1000)) {
  }
}

}  // namespace

// Returns once port_ has left -1, so Url() never meets an undecided port.
BodyServer::BodyServer(std::uint64_t bodyBytes, BodyFraming framing)
    : thread_([this, bodyBytes, framing] { Serve(bodyBytes, framing); }) {
  while (port_.load() < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

BodyServer::~BodyServer() {
  // Serve looks at the flag between connections only, so the join can last as long as a reply in
  // progress.
  stop_ = true;
  thread_.join();
}

QString BodyServer::Url() const {
  if (port_.load() <= 0) return {};
  return QStringLiteral("http://127.0.0.1:%1/").arg(port_.load());
}

void BodyServer::Serve(std::uint64_t bodyBytes, BodyFraming framing) {
  QTcpServer server;
  port_ = server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
  const QByteArray head = Head(bodyBytes, framing);
  const QByteArray block = Block(kBlockDataBytes, framing);
  // What the whole blocks leave over: a body of 150,000 bytes is two blocks of 65,536 and 18,928
  // more. For a multiple of the block size it is empty.
  const QByteArray last = Block(bodyBytes % kBlockDataBytes, framing);
  const QByteArray tail = Tail(framing);
  while (!stop_) {
    if (!server.waitForNewConnection(kPollMs)) continue;
    QTcpSocket* socket = server.nextPendingConnection();
    if (WaitForRequest(*socket)) {
      Send(*socket, head);
      for (std::uint64_t sent = 0; sent + kBlockDataBytes <= bodyBytes; sent += kBlockDataBytes)
        Send(*socket, block);
      Send(*socket, last + tail);
      socket->disconnectFromHost();
      if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->waitForDisconnected(10 * 1000);
    }
    delete socket;
  }
}

}  // namespace updater::bench
