#include "tests/support/scripted_server.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

#include <algorithm>
#include <stdexcept>

namespace updater::test {

ScriptedServer::ScriptedServer(std::vector<Exchange> script) : script_(std::move(script)) {
  if (!server_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("cannot listen on loopback");
  connect(&server_, &QTcpServer::newConnection, this, &ScriptedServer::OnNewConnection);
}

QByteArray ScriptedServer::Url(const QByteArray& path) const {
  return "http://127.0.0.1:" + QByteArray::number(Port()) + path;
}

void ScriptedServer::OnNewConnection() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    pending_.clear();
    current_ = socket;
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnRequestBytes(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

void ScriptedServer::OnRequestBytes(QTcpSocket* socket) {
  pending_ += socket->readAll();
  if (!pending_.contains("\r\n\r\n")) return;
  requests_.push_back(pending_);
  pending_.clear();
  const std::size_t index = std::min<std::size_t>(static_cast<std::size_t>(requests_.size()), script_.size()) - 1;
  const Exchange& exchange = script_[index];
  socket->write(exchange.reply);
  if (exchange.end == Exchange::End::Close) socket->disconnectFromHost();
}

// Ends the connection with a TCP reset instead of a close.
void ScriptedServer::Reset() {
  if (!current_) return;
  current_->flush();
  linger hard{1, 0};
#ifdef _WIN32
  ::setsockopt(static_cast<SOCKET>(current_->socketDescriptor()), SOL_SOCKET, SO_LINGER,
               reinterpret_cast<const char*>(&hard), sizeof hard);
#else
  ::setsockopt(static_cast<int>(current_->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
#endif
  current_->abort();
}

void ScriptedServer::SendAndClose(const QByteArray& bytes) {
  if (!current_) return;
  current_->write(bytes);
  current_->disconnectFromHost();
}

}  // namespace updater::test
