#pragma once
// The asynchronous HTTP client of the "Parse" download: one GET at a time on
// the thread's event loop, reporting through event callbacks.
//
// Event order for one request: OnSessionConnected (per connection), then per
// reply with a body OnDocBegin, OnDocData (one per piece, length >= 1) and
// OnDocEnd; after the last connection closed the client becomes ready and
// OnRequestDone follows in a later event-loop turn. The body of one batch of
// received data comes in one OnDocData. An exception thrown by OnDocBegin,
// OnDocData or OnDocEnd is dropped together with the rest of that batch,
// except a failure to allocate, which ends the request with 10055.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "download/low_speed_meter.h"
#include "download/reply_reader.h"

namespace updater {

class EHttpException : public std::runtime_error {
 public:
  EHttpException(const char* message, int errorCode)
      : std::runtime_error(message), errorCode_(errorCode) {}
  int ErrorCode() const { return errorCode_; }

 private:
  int errorCode_;
};

enum class THttpRequest { httpGET };

// The relocations one request follows; the next one ends it with 10062.
inline constexpr int kMaxRelocations = 20;

struct RequestLimits {
  // Everything one request delivers, across relocations and the Basic
  // retry; beyond it the request ends with 10055.
  std::uint64_t maxBodyBytes = std::uint64_t{256} * 1024 * 1024;
  // Below it in any phase, from the name lookup to the body's last byte,
  // the request ends with 10060.
  LowSpeedLimit lowSpeed;
};

class THttpCli : public QObject {
  Q_OBJECT
 public:
  explicit THttpCli(QObject* parent = nullptr);
  ~THttpCli() override;

  // Read when a request starts.
  QByteArray URL;

  // The window sets it before every request; a no-op, since this client only
  // ever waits on the thread's own event loop.
  void SetMultiThreaded(bool value);

  // Starts a GET of URL and returns at once. Throws
  // EHttpException("HTTP component is busy", 1) when a request is running.
  void GetASync();

  bool Ready() const;

  // The room the body that is beginning may need: the length its reply
  // announced, but no more than the request may still deliver; 0 when the
  // reply announced none. Meant for OnDocBegin.
  std::size_t BodyRoomToReserve() const;

  // Limits of the requests that start from now on; tests make them small.
  void SetLimits(const RequestLimits& limits);

  // Authorities trusted for https in addition to the system's, for instance
  // a test's own; they apply from the next connection on.
  void AddTrustedCertificates(const QList<QSslCertificate>& certificates);

  std::function<void()> OnSessionConnected;
  std::function<void()> OnSocketError;
  std::function<void()> OnDocBegin;
  std::function<void(const char* buffer, int len)> OnDocData;
  std::function<void()> OnDocEnd;
  std::function<void(THttpRequest rqType, std::uint16_t errCode)> OnRequestDone;

  // A short description of the last failure for status texts (for instance a
  // certificate that is not trusted); empty when the last request succeeded.
  QString LastErrorText() const;

  // The status code and reason phrase of the last reply of the request whose
  // header was read: from OnDocBegin on for the reply with that body; 0 and
  // empty before any header. Interim replies do not count.
  int StatusCode() const;
  QByteArray ReasonPhrase() const;
  // True when OnDocEnd came for the body of the request's last reply: false
  // when that reply had no body, or its body ended without a byte.
  bool PageEnded() const;
  // How far the last body got when the server closed before its declared
  // length or its last chunk: such a body gets no OnDocEnd, and the request
  // ends with 10053. None for any other end.
  std::optional<BodyCutShort> CutShort() const;
  // True when the request ended with 10013 because the https address's
  // server answers in plain HTTP instead of TLS.
  bool AnsweredWithoutTls() const;
  // Why the request's last reply could not be read, where that ended the
  // request; None for any other end.
  ReplyFault Fault() const;

 private:
  class Private;
  std::unique_ptr<Private> d_;
};

}  // namespace updater
