/*
 * Answers each loopback connection with one exchange from a script, picked by how many requests
 * have come in so far. ScriptedServer accepts a socket and hands it to an ExchangeWriter, which
 * gathers the request header, asks back through Answer for the exchange and writes reply, filler
 * and tail. The filler is driven by bytesWritten, so everything runs in the Qt event loop of the
 * server's thread, and a test must keep that loop turning. Reset and SendAndClose act on the
 * connection accepted last, which lets a test end an exchange held open.
 */
#include "tests/support/scripted_server.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

#include <algorithm>

#include <functional>
#include <stdexcept>
#include "testdata/standings_page.h"

namespace updater::test {
namespace {

constexpr qint64 kBlockBytes = 1024 * 1024;
// Checked before each block is queued, so filler takes the queue to less than 5 MiB: just under
// the limit plus one block.
constexpr qint64 kQueuedLimit = 4 * kBlockBytes;

const QByteArray& FillerBlock() {
  static const QByteArray block(kBlockBytes, 'x');
  return block;
}

// Serves one connection: gathers the request header, then writes the exchange
// that answers it, topping up the socket's queue with filler as it drains.
class ExchangeWriter : public QObject {
 public:
  using Answer = std::function<const Exchange&(const QByteArray& request)>;

  // The socket is the parent, so the writer goes when the socket is deleted after its disconnect.
  ExchangeWriter(QTcpSocket* socket, Answer answer)
      : QObject(socket), socket_(socket), answer_(std::move(answer)) {
    connect(socket, &QTcpSocket::readyRead, this, [this] { OnRequestBytes(); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this] { Pump(); });
  }

 private:
  void OnRequestBytes() {
    request_ += socket_->readAll();
    // One exchange per connection: bytes after the first full header are gathered but get no
    // second answer.
    if (exchange_ != nullptr || !request_.contains("\r\n\r\n")) return;
    exchange_ = &answer_(request_);
    socket_->write(exchange_->reply);
    Pump();
  }

  bool FillerLeft() const { return !exchange_->fillBytes || filled_ < *exchange_->fillBytes; }

  // Runs after the reply and again whenever the socket has written some bytes. It does nothing
  // before an exchange is chosen or once the tail is queued.
  void Pump() {
    if (exchange_ == nullptr || finished_) return;
    while (socket_->bytesToWrite() < kQueuedLimit && FillerLeft()) {
      // With fillBytes at 2.5 MiB the blocks are 1, 1 and 0.5 MiB; an endless filler takes a full
      // block each time.
      const qint64 left =
          exchange_->fillBytes ? static_cast<qint64>(*exchange_->fillBytes - filled_) : kBlockBytes;
      const qint64 size = std::min(kBlockBytes, left);
      socket_->write(FillerBlock().constData(), size);
      filled_ += static_cast<std::uint64_t>(size);
    }
    // Filler is still owed when the queue is full, so the next bytesWritten carries on. An endless
    // exchange never gets past this line.
    if (FillerLeft()) return;
    finished_ = true;
    socket_->write(exchange_->tail);
    // The close waits for the queued bytes.
    if (exchange_->end == Exchange::End::Close) socket_->disconnectFromHost();
  }

  QTcpSocket* socket_;
  Answer answer_;
  QByteArray request_;
  // Points into the server's script; null until the header is complete.
  const Exchange* exchange_ = nullptr;
  std::uint64_t filled_ = 0;
  bool finished_ = false;
};

}  // namespace

QByteArray MemberLines(const QByteArray& nameBytes, const QByteArray& points) {
  return QByteArray::fromStdString(
      testdata::MemberLines(nameBytes.toStdString(), points.toStdString()));
}

QByteArray Reply(const QByteArray& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
         QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray UnservedAddress() {
  QTcpServer closed;
  if (!closed.listen(QHostAddress::LocalHost, 0)) return "http://127.0.0.1:1/";
  const quint16 port = closed.serverPort();
  closed.close();
  return "http://127.0.0.1:" + QByteArray::number(port) + "/";
}

Exchange Filled(QByteArray head, std::uint64_t fillBytes, QByteArray tail) {
  return {std::move(head), Exchange::End::Close, fillBytes, std::move(tail)};
}

// The Close is never acted on, since the missing count keeps the filler going.
Exchange Endless(QByteArray head) {
  return {std::move(head), Exchange::End::Close, std::nullopt, {}};
}

ScriptedServer::ScriptedServer(std::vector<Exchange> script) : script_(std::move(script)) {
  if (!server_.listen(QHostAddress::LocalHost, 0))
    throw std::runtime_error("cannot listen on loopback");
  connect(&server_, &QTcpServer::newConnection, this, &ScriptedServer::OnNewConnection);
}

QByteArray ScriptedServer::Url(const QByteArray& path) const {
  return "http://127.0.0.1:" + QByteArray::number(Port()) + path;
}

void ScriptedServer::OnNewConnection() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    // A later connection replaces this one as the target of Reset and SendAndClose. The QPointer
    // turns null once the socket is deleted.
    current_ = socket;
    new ExchangeWriter(
        socket, [this](const QByteArray& request) -> const Exchange& { return Answer(request); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

// Counts requests whose header is complete, not connections. With two exchanges, the first request
// gets index min(1, 2) - 1 = 0, and the second and third both get 1. The script must hold at least
// one exchange.
const Exchange& ScriptedServer::Answer(const QByteArray& request) {
  requests_.push_back(request);
  const std::size_t index =
      std::min<std::size_t>(static_cast<std::size_t>(requests_.size()), script_.size()) - 1;
  return script_[index];
}

// Ends the connection with a TCP reset instead of a close.
void ScriptedServer::Reset() {
  if (!current_) return;
  // Hands queued bytes to the system first, because abort drops whatever Qt still holds.
  current_->flush();
  // Linger switched on with a time of zero makes the close send a reset.
  const linger hard{1, 0};
#ifdef _WIN32
  const auto descriptor = static_cast<SOCKET>(current_->socketDescriptor());
#else
  const auto descriptor = static_cast<int>(current_->socketDescriptor());
#endif
  ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard),
               sizeof hard);
  current_->abort();
}

void ScriptedServer::SendAndClose(const QByteArray& bytes) {
  if (!current_) return;
  current_->write(bytes);
  current_->disconnectFromHost();
}

}  // namespace updater::test
