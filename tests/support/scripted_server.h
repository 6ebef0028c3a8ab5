#pragma once
// A loopback HTTP server that answers each connection from a script, for
// driving the client through exact byte streams.

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <vector>

namespace updater::test {

struct Exchange {
  QByteArray reply;  // sent once the whole request has arrived
  enum class End { Close, Hold } end = End::Close;
};

class ScriptedServer : public QObject {
 public:
  // Connections beyond the script get its last exchange again.
  explicit ScriptedServer(std::vector<Exchange> script);

  quint16 Port() const { return server_.serverPort(); }
  // "http://127.0.0.1:<port>" followed by `path`.
  QByteArray Url(const QByteArray& path) const;
  // The request bytes of each connection so far.
  const QList<QByteArray>& Requests() const { return requests_; }

  // Acts on the connection being served now.
  void Reset();
  void SendAndClose(const QByteArray& bytes);

 private:
  void OnNewConnection();
  void OnRequestBytes(QTcpSocket* socket);

  QTcpServer server_;
  std::vector<Exchange> script_;
  QList<QByteArray> requests_;
  QPointer<QTcpSocket> current_;
  QByteArray pending_;
};

}  // namespace updater::test
