#pragma once
// Ends a socket whose events go to `context`: its signals are cut first, so
// nothing it still reports reaches a connection that has moved on, and it is
// deleted once the event loop is back, as it may be inside one of its own
// signals now.

#include <QObject>
#include <QPointer>
#include <QTcpSocket>

namespace updater {

inline void DiscardSocket(QPointer<QTcpSocket>& socket, const QObject& context) {
  if (!socket) return;
  socket->disconnect(&context);
  socket->abort();
  socket->deleteLater();
  socket = nullptr;
}

}  // namespace updater
