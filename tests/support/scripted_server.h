#pragma once
// A loopback HTTP server that answers each connection from a script, for
// driving the client through exact byte streams. A reply may carry a run of
// filler bytes, written only as fast as the client takes them, so a huge or
// endless reply costs the test no memory.

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdint>
#include <optional>
#include <vector>

namespace updater::test {

struct Exchange {
  QByteArray reply;  // sent once the whole request header has arrived
  enum class End { Close, Hold } end = End::Close;  // what follows the last byte
  // Filler bytes 'x' sent after `reply`, then `tail`. Nothing: the filler never ends.
  std::optional<std::uint64_t> fillBytes = 0;
  QByteArray tail{};
};

// One member of a classic page (testdata::MemberLines), as bytes to serve.
QByteArray MemberLines(const QByteArray& nameBytes, const QByteArray& points);

// A reply of 200 with `body`, its length announced.
QByteArray Reply(const QByteArray& body);

// An address on loopback at which nothing listens: a port the system gave
// out and that was closed again.
QByteArray UnservedAddress();

// `head`, `fillBytes` filler bytes and `tail`, then the server closes.
Exchange Filled(QByteArray head, std::uint64_t fillBytes, QByteArray tail = {});
// `head`, then filler bytes without end.
Exchange Endless(QByteArray head);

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
  // Records a connection's request and picks the exchange that answers it.
  const Exchange& Answer(const QByteArray& request);

  std::vector<Exchange> script_;
  QList<QByteArray> requests_;
  QPointer<QTcpSocket> current_;
  // Last, so that its connections, which read the script, go first.
  QTcpServer server_;
};

}  // namespace updater::test
