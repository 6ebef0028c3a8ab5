#pragma once
// One connection of a request: the name lookup, the TCP or TLS socket, the
// reply reader and the low-speed limit. It sends the request it is given,
// reads one reply, and tells its listener how that went; what follows (a
// relocation, the Basic retry, the end of the request) is the listener's
// business.

#include <QAbstractSocket>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "download/connection_probe.h"
#include "download/http_url.h"
#include "download/low_speed_meter.h"
#include "download/reply_reader.h"

class QHostAddress;
class QHostInfo;
class QSslSocket;
class QTcpSocket;

namespace updater {

// The body events that one batch of received bytes gave, in this order.
struct BodyBatch {
  bool begins = false;
  std::string_view data;  // valid while the batch is being delivered
  bool ends = false;
};

enum class Delivery { Done, HandlerThrew, OutOfMemory };

class ConnectionListener {
 public:
  virtual ~ConnectionListener() = default;
  virtual void OnSessionConnected() = 0;
  virtual void OnSocketError() = 0;
  virtual Delivery OnBodyBatch(const BodyBatch& batch) = 0;
  // The reply was read whole and delivered; the connection is closed.
  virtual void OnReplyRead(const ReplyHeader& header) = 0;
  // The connection ended otherwise; `code` is 0 when it closed without a
  // reply to act on, or after a handler threw.
  virtual void OnConnectionEnded(std::uint16_t code, const QString& reason) = 0;
};

class HttpConnection : private ReplyListener {
 public:
  HttpConnection(QObject& context, ConnectionListener& listener);
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;
  ~HttpConnection() override;

  // Authorities trusted for https in addition to the system's.
  QList<QSslCertificate> trustedCertificates;
  LowSpeedLimit lowSpeedLimit;

  // Connects to `target`, sends `request` and reads the reply within `limits`.
  void Open(const HttpTarget& target, std::string request, ReplyLimits limits);
  // Ends the connection without telling the listener.
  void Close();

  // The header of the reply being read, or of the last one read; empty
  // before any was.
  const ReplyHeader& Header() const;

 private:
  // ReplyListener: gathers the body events of one batch; the reader reports
  // a batch's data in one call.
  void OnBodyBegin() override { batch_.begins = true; }
  void OnBodyData(const char* data, std::size_t size) override { batch_.data = {data, size}; }
  void OnBodyEnd() override { batch_.ends = true; }

  void OnLookedUp(const QHostInfo& info);
  void ConnectTo(const QHostAddress& address);
  QSslSocket* NewTlsSocket();
  void OnConnected();
  void OnReadyRead();
  void OnDisconnected();
  void OnSocketFailure(QAbstractSocket::SocketError error);
  void OnSpeedCheck();
  template <typename ReaderStep>
  void Read(ReaderStep step);
  Delivery DeliverBatch();
  bool Deliver();
  void ReplyRead();
  void AfterRead();
  void FailTransfer(std::uint16_t code, const QString& reason);
  void End(std::uint16_t code, const QString& reason);
  void ClearBatch();

  QObject& context_;
  ConnectionListener& listener_;
  QTimer speedTimer_;
  LowSpeedMeter meter_{{}};
  ConnectionProbe probe_;

  HttpTarget target_;
  std::string request_;
  int lookupId_ = -1;
  QPointer<QTcpSocket> socket_;
  std::optional<ReplyReader> reader_;
  bool sessionConnected_ = false;
  bool handlerThrew_ = false;

  BodyBatch batch_;
};

}  // namespace updater
