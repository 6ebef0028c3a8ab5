#pragma once
// A loopback HTTP peer for tests: each connection gets the next scripted reply
// once its request header has arrived, and the request bytes are kept.

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

namespace updater::testing {

class ScriptedServer : public QTcpServer {
 public:
  struct Reply {
    QByteArray bytes;
    bool closeAfter = true;  // false: the reply is sent and the connection stays open
  };

  explicit ScriptedServer(QList<Reply> replies) : replies_(std::move(replies)) {
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = nextPendingConnection()) Serve(socket);
    });
  }

  QByteArray Url(const QByteArray& path) const {
    return "http://127.0.0.1:" + QByteArray::number(serverPort()) + path;
  }
  const QList<QByteArray>& Requests() const { return requests_; }

  // Sends `tail` on every connection left open and closes them.
  void FinishOpenConnections(const QByteArray& tail) {
    for (QTcpSocket* socket : std::as_const(open_)) {
      socket->write(tail);
      socket->disconnectFromHost();
    }
    open_.clear();
  }

 private:
  void Serve(QTcpSocket* socket) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
      QByteArray& request = pending_[socket];
      request += socket->readAll();
      if (!request.contains("\r\n\r\n")) return;
      requests_ << request;
      pending_.remove(socket);
      const Reply reply = replies_.isEmpty() ? Reply{} : replies_.takeFirst();
      socket->write(reply.bytes);
      if (reply.closeAfter)
        socket->disconnectFromHost();
      else
        open_ << socket;
    });
  }

  QList<Reply> replies_;
  QList<QByteArray> requests_;
  QHash<QTcpSocket*, QByteArray> pending_;
  QList<QTcpSocket*> open_;
};

}  // namespace updater::testing
