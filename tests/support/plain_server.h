#pragma once
// A loopback server that speaks no TLS: it answers each connection's first
// bytes with a fixed answer and closes, as a plain web server answers a TLS
// handshake with "400 Bad Request".

#include <gtest/gtest.h>

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <utility>

namespace updater::test {

// A plain server that answers each connection's first bytes with `answer` and
// closes; with no answer it closes as the connection comes.
class PlainServer {
 public:
  explicit PlainServer(QByteArray answer) : answer_(std::move(answer)) {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] { Accept(); });
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
  }
  quint16 Port() const { return server_.serverPort(); }
  int Connections() const { return connections_; }

 private:
  void Accept() {
    while (QTcpSocket* peer = server_.nextPendingConnection()) {
      ++connections_;
      QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
      if (answer_.isEmpty()) {
        peer->disconnectFromHost();
        continue;
      }
      QObject::connect(peer, &QTcpSocket::readyRead, peer, [this, peer] {
        peer->readAll();
        peer->write(answer_);
        peer->disconnectFromHost();
      });
    }
  }

  QByteArray answer_;
  QTcpServer server_;
  int connections_ = 0;
};

}  // namespace updater::test
