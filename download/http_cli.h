#pragma once
// The asynchronous HTTP client of the "Parse" download: one GET at a time on
// the thread's event loop, reporting through event callbacks.
//
// Event order for one request: OnSessionConnected (per connection), then per
// reply with a body OnDocBegin, OnDocData (one per piece, length >= 1) and
// OnDocEnd; after the last connection closed the client becomes ready and
// OnRequestDone follows in a later event-loop turn, with how the request
// ended as one value (request_end.h). The body of one batch of
// received data comes in one OnDocData. An exception thrown by OnDocBegin,
// OnDocData or OnDocEnd is dropped together with the rest of that batch,
// except a failure to allocate, which ends the request with 10055.

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "download/low_speed_meter.h"
#include "download/request_end.h"

namespace updater {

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

  // Starts a GET of `url` and returns at once; false, and nothing changes,
  // while a request is running.
  bool GetASync(std::string_view url);

  bool Ready() const;

  // Limits of the requests that start from now on; tests make them small.
  void SetLimits(const RequestLimits& limits);

  // Authorities trusted for https in addition to the system's, for instance
  // a test's own; they apply from the next connection on.
  void AddTrustedCertificates(const QList<QSslCertificate>& certificates);

  std::function<void()> OnSessionConnected;
  std::function<void()> OnSocketError;
  std::function<void(const BodyStart& start)> OnDocBegin;
  std::function<void(const char* buffer, int len)> OnDocData;
  std::function<void()> OnDocEnd;
  std::function<void(const RequestEnd& end)> OnRequestDone;

 private:
  class Private;
  std::unique_ptr<Private> d_;
};

}  // namespace updater
