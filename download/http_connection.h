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
#include "download/plain_http_probe.h"
#include "download/reply_reader.h"

class QHostAddress;
class QHostInfo;
class QSslSocket;
class QTcpSocket;

namespace updater {

enum class Delivery { Done, HandlerThrew, OutOfMemory };

class ConnectionListener {
 public:
  virtual ~ConnectionListener() = default;
  virtual void OnSessionConnected() = 0;
  virtual void OnSocketError() = 0;
  // What one batch of received bytes gave of the body, as the reader tells it.
  virtual Delivery OnBodyBatch(const BodyBatch& batch) = 0;
  // The reply was read whole and delivered; the connection is closed.
  virtual void OnReplyRead(const ReplyHeader& header) = 0;
  // The connection ended otherwise; `code` is 0 when it closed without a
  // reply to act on, or after a handler threw.
  virtual void OnConnectionEnded(std::uint16_t code, const QString& reason) = 0;
};

class HttpConnection {
 public:
  HttpConnection(QObject& context, ConnectionListener& listener);
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;
  ~HttpConnection();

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
  // How far the body of the reply got when the server's close cut it short.
  std::optional<BodyCutShort> CutShort() const;
  // Whether the last connection ended in a TLS handshake with a server that
  // answers in plain HTTP at that address and port (download/plain_http_probe.h).
  bool AnsweredWithoutTls() const { return answeredWithoutTls_; }
  // Why the reply being read, or the last one, could not be read; None when it could.
  ReplyFault Fault() const;

 private:
  // Where the connection stands; SetStage alone changes it.
  enum class Stage {
    Idle,        // nothing open: before Open, after Close
    LookingUp,   // the host's name is being looked up
    Connecting,  // the TCP connection or the TLS handshake is under way
    Reading,     // connected: the request went out, the reply is being read
    Dropping,    // a body handler threw: the rest of the reply is dropped until the close
  };
  void SetStage(Stage stage);

  void OnLookedUp(const QHostInfo& info);
  void ConnectTo(const QHostAddress& address);
  QSslSocket* NewTlsSocket();
  void OnConnected();
  void OnReadyRead();
  void OnDisconnected();
  void OnSocketFailure(QAbstractSocket::SocketError error);
  void HandshakeFailed(const QString& reason);
  void DropSocket();
  void OnSpeedCheck();
  template <typename ReaderStep>
  void Read(ReaderStep step);
  Delivery DeliverBatch();
  bool Deliver();
  void ReplyRead();
  void AfterRead();
  void End(std::uint16_t code, const QString& reason);

  QObject& context_;
  ConnectionListener& listener_;
  QTimer speedTimer_;
  LowSpeedMeter meter_{{}};
  ConnectionProbe probe_;
  PlainHttpProbe plainHttpProbe_;

  HttpTarget target_;
  std::string request_;
  Stage stage_ = Stage::Idle;
  int lookupId_ = -1;     // of the lookup, while LookingUp
  QHostAddress address_;  // connected to, once looked up
  bool answeredWithoutTls_ = false;
  QPointer<QTcpSocket> socket_;
  std::optional<ReplyReader> reader_;
};

}  // namespace updater
