#pragma once
// A loopback HTTP server for fault tests. Each connection gets the same
// scripted reply once its request header is in: a fixed head, then a run of
// filler bytes 'x' (without end, if so asked), then a tail, then the server
// closes. The filler is written only as fast as the client takes it, so an
// endless reply costs the test no memory.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <cstdint>
#include <optional>

namespace updater::test {

struct ScriptedReply {
  QByteArray head;
  std::optional<std::uint64_t> fillBytes;  // nothing: the filler never ends
  QByteArray tail;
};

inline ScriptedReply Fixed(QByteArray bytes) { return {std::move(bytes), 0, {}}; }
inline ScriptedReply Filled(QByteArray head, std::uint64_t fillBytes, QByteArray tail = {}) {
  return {std::move(head), fillBytes, std::move(tail)};
}
inline ScriptedReply Endless(QByteArray head) { return {std::move(head), std::nullopt, {}}; }

class LoopbackServer : public QObject {
 public:
  explicit LoopbackServer(ScriptedReply reply);

  // The address of the standings page on this server.
  QString Url() const;

 private:
  void Accept();

  QTcpServer server_;
  ScriptedReply reply_;
};

}  // namespace updater::test
