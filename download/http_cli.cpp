#include "download/http_cli.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "download/error_numbers.h"
#include "download/http_connection.h"
#include "download/http_request.h"
#include "download/http_url.h"

namespace updater {
namespace {

void Fire(const std::function<void()>& event) {
  if (event) event();
}

}  // namespace

// The request: where it goes next (relocations, the Basic retry), how much
// it has delivered, and how it ends. Each connection is HttpConnection's.
class THttpCli::Private : public ConnectionListener {
  THttpCli& q_;

 public:
  explicit Private(THttpCli& owner) : q_(owner), connection(owner, *this) {}

  bool ready = true;
  RequestLimits limits;  // for the requests that start from now on
  HttpConnection connection;

  void Start(std::string_view url) {
    ready = false;
    relocations_ = 0;
    authorize_ = false;
    delivered_ = 0;
    end_ = {};
    requestLimits_ = limits;
    auto address = SplitHttpAddress(url);
    if (const auto* fault = std::get_if<AddressFault>(&address)) {
      Fire(q_.OnSocketError);
      return EndRequest(wsa::kInvalidArgument, *fault == AddressFault::UnsafeHost
                                                   ? EndDetail::AddressUnsafeHost
                                                   : EndDetail::AddressWithoutHost);
    }
    HttpAddress& parts = std::get<HttpAddress>(address);
    target_ = parts.target;
    credentialsOrigin_ = parts.target;
    credentials_ = std::move(parts.credentials);
    Send();
  }

 private:
  // The body beginning: its reply's status, and room for its announced
  // length, no more than the request may still deliver.
  BodyStart StartOfBody() const {
    const ReplyHeader& header = connection.Header();
    const std::uint64_t announced = header.contentLength.value_or(0);
    return {
        header.status, header.reason,
        static_cast<std::size_t>(std::min(announced, requestLimits_.maxBodyBytes - delivered_))};
  }

  void TakeStatus(const ReplyHeader& header) {
    end_.status = header.status;
    end_.reason = header.reason;
  }

  void Send() {
    end_.pageEnded = false;
    ReplyLimits replyLimits;
    replyLimits.maxBodyBytes = requestLimits_.maxBodyBytes - delivered_;
    connection.lowSpeedLimit = requestLimits_.lowSpeed;
    const bool authorize = authorize_ && SameOrigin(target_, credentialsOrigin_);
    connection.Open(target_, BuildGetRequest(target_, authorize ? credentials_ : std::nullopt),
                    replyLimits);
  }

  void OnSessionConnected() override { Fire(q_.OnSessionConnected); }
  void OnSocketError() override { Fire(q_.OnSocketError); }

  Delivery OnBodyBatch(const BodyBatch& batch) override {
    if (batch.begins) TakeStatus(connection.Header());
    if (batch.ends) end_.pageEnded = true;
    try {
      if (batch.begins && q_.OnDocBegin) q_.OnDocBegin(StartOfBody());
      if (!batch.data.empty()) {
        delivered_ += batch.data.size();
        if (q_.OnDocData) q_.OnDocData(batch.data.data(), static_cast<int>(batch.data.size()));
      }
      if (batch.ends) Fire(q_.OnDocEnd);
    } catch (const std::bad_alloc&) {
      return Delivery::OutOfMemory;
    } catch (...) {
      return Delivery::HandlerThrew;
    }
    return Delivery::Done;
  }

  void OnReplyRead(const ReplyHeader& header) override {
    TakeStatus(header);
    if (header.location) return Relocate(*header.location);
    if (ShouldRetryWithCredentials(header)) {
      authorize_ = true;
      return Send();
    }
    EndRequest(0, EndDetail::None);
  }

  void OnConnectionEnded(const ConnectionEnd& end) override {
    end_.cutShort = end.cutShort;
    end_.replyFault = end.replyFault;
    end_.tlsText = end.tlsText;
    EndRequest(end.code, end.detail);
  }

  bool ShouldRetryWithCredentials(const ReplyHeader& header) const {
    return header.status == 401 && header.basicAuthOffered && credentials_ && !authorize_ &&
           SameOrigin(target_, credentialsOrigin_);
  }

  void Relocate(const std::string& location) {
    if (++relocations_ > kMaxRelocations)
      return EndRequest(wsa::kTooManyLoops, EndDetail::TooManyRelocations);
    auto next = ResolveLocation(target_, location);
    if (const auto* fault = std::get_if<AddressFault>(&next)) {
      // A host that would break the request line is a broken reply, not a missing address.
      if (*fault == AddressFault::UnsafeHost)
        return EndRequest(wsa::kProtocolType, EndDetail::RelocationUnsafeHost);
      return EndRequest(wsa::kInvalidArgument, EndDetail::RelocationWithoutHost);
    }
    target_ = std::get<HttpTarget>(std::move(next));
    Send();
  }

  // The client becomes ready and reports the end in a later event-loop turn.
  void EndRequest(std::uint16_t code, EndDetail detail) {
    connection.Close();
    end_.errorCode = code;
    end_.detail = detail;
    QMetaObject::invokeMethod(
        &q_,
        [this, end = end_] {
          ready = true;
          if (q_.OnRequestDone) q_.OnRequestDone(end);
        },
        Qt::QueuedConnection);
  }

  HttpTarget target_;
  HttpTarget credentialsOrigin_;
  std::optional<HttpCredentials> credentials_;
  bool authorize_ = false;  // the Basic retry has begun
  int relocations_ = 0;
  RequestLimits requestLimits_;  // as they were when this request started
  std::uint64_t delivered_ = 0;  // body bytes of this request so far
  RequestEnd end_;               // how the request stands, handed on at its end
};

THttpCli::THttpCli(QObject* parent) : QObject(parent), d_(std::make_unique<Private>(*this)) {}

THttpCli::~THttpCli() = default;

bool THttpCli::GetASync(std::string_view url) {
  if (!d_->ready) return false;
  d_->Start(url);
  return true;
}

bool THttpCli::Ready() const { return d_->ready; }

void THttpCli::SetLimits(const RequestLimits& limits) { d_->limits = limits; }

void THttpCli::AddTrustedCertificates(const QList<QSslCertificate>& certificates) {
  d_->connection.trustedCertificates += certificates;
}

}  // namespace updater
