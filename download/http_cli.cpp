#include "download/http_cli.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "download/http_connection.h"
#include "download/http_request.h"
#include "download/http_url.h"
#include "download/socket_errors.h"

namespace updater {
namespace {

// Events are optional, and calling an empty std::function would throw std::bad_function_call.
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

  // False from Start until the call queued by EndRequest runs, so GetASync throws when called from
  // an event that comes before OnRequestDone.
  bool ready = true;
  QString lastErrorText;
  RequestLimits limits;  // for the requests that start from now on
  HttpConnection connection;

  void Start(std::string_view url) {
    ready = false;
    lastErrorText.clear();
    relocations_ = 0;
    authorize_ = false;
    delivered_ = 0;
    lastReply_ = {};
    cutShort_.reset();
    answeredWithoutTls_ = false;
    replyFault_ = ReplyFault::None;
    requestLimits_ = limits;
    auto address = SplitHttpAddress(url);
    if (const auto* fault = std::get_if<AddressFault>(&address)) {
      lastErrorText = *fault == AddressFault::UnsafeHost
                          ? QStringLiteral("The address's host holds a control byte or a blank")
                          : QStringLiteral("The address has no host");
      Fire(q_.OnSocketError);
      return EndRequest(wsa::kInvalidArgument);
    }
    HttpAddress& parts = std::get<HttpAddress>(address);
    target_ = parts.target;
    credentialsOrigin_ = parts.target;
    credentials_ = std::move(parts.credentials);
    Send();
  }

  // With a limit of 100 bytes, 30 delivered by earlier replies and 90 announced, the result is 70.
  // The unsigned subtraction needs delivered_ to stay within the limit.
  std::size_t BodyRoomToReserve() const {
    const std::uint64_t announced = connection.Header().contentLength.value_or(0);
    return static_cast<std::size_t>(std::min(announced, requestLimits_.maxBodyBytes - delivered_));
  }

  const ReplyHeader& LastReply() const { return lastReply_; }
  bool PageEnded() const { return pageEnded_; }
  const std::optional<BodyCutShort>& CutShort() const { return cutShort_; }
  bool AnsweredWithoutTls() const { return answeredWithoutTls_; }
  ReplyFault Fault() const { return replyFault_; }

 private:
  void Send() {
    pageEnded_ = false;
    ReplyLimits replyLimits;
    replyLimits.maxBodyBytes = requestLimits_.maxBodyBytes - delivered_;
    connection.lowSpeedLimit = requestLimits_.lowSpeed;
    // Decided anew for each connection: after the retry, a relocation to another origin goes
    // without the credentials, and one back to the first origin carries them again.
    const bool authorize = authorize_ && SameOrigin(target_, credentialsOrigin_);
    connection.Open(target_, BuildGetRequest(target_, authorize ? credentials_ : std::nullopt),
                    replyLimits);
  }

  void OnSessionConnected() override { Fire(q_.OnSessionConnected); }
  void OnSocketError() override { Fire(q_.OnSocketError); }

  Delivery OnBodyBatch(const BodyBatch& batch) override {
    if (batch.begins) lastReply_ = connection.Header();
    if (batch.ends) pageEnded_ = true;
    // An exception must not travel on into Qt's event loop, so it becomes a result: OutOfMemory
    // makes the connection end at once with an error, HandlerThrew makes it drop the rest of the
    // reply.
    try {
      if (batch.begins) Fire(q_.OnDocBegin);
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

  // The connection is already closed here, so Send may open the next one at once. A location is
  // followed before the 401 case is looked at.
  void OnReplyRead(const ReplyHeader& header) override {
    lastReply_ = header;
    if (header.location) return Relocate(*header.location);
    if (ShouldRetryWithCredentials(header)) {
      authorize_ = true;
      return Send();
    }
    EndRequest(0);
  }

  void OnConnectionEnded(std::uint16_t code, const QString& reason) override {
    lastErrorText = reason;
    cutShort_ = connection.CutShort();
    answeredWithoutTls_ = connection.AnsweredWithoutTls();
    replyFault_ = connection.Fault();
    EndRequest(code);
  }

  // authorize_ stays set until the next Start, so the retry happens at most once: a second 401
  // without a location ends the request with code 0 and stays readable through StatusCode.
  bool ShouldRetryWithCredentials(const ReplyHeader& header) const {
    return header.status == 401 && header.basicAuthOffered && credentials_ && !authorize_ &&
           SameOrigin(target_, credentialsOrigin_);
  }

  void Relocate(const std::string& location) {
    // Counted before the test: the 20th relocation is followed, the 21st ends the request.
    if (++relocations_ > kMaxRelocations) {
      lastErrorText = QStringLiteral("Too many relocations");
      return EndRequest(wsa::kTooManyLoops);
    }
    auto next = ResolveLocation(target_, location);
    if (const auto* fault = std::get_if<AddressFault>(&next)) {
      // A host that would break the request line is a broken reply, not a missing address.
      if (*fault == AddressFault::UnsafeHost) {
        lastErrorText = QStringLiteral("The relocation's host holds a control byte or a blank");
        return EndRequest(wsa::kProtocolType);
      }
      lastErrorText = QStringLiteral("The relocation has no host");
      return EndRequest(wsa::kInvalidArgument);
    }
    target_ = std::get<HttpTarget>(std::move(next));
    Send();
  }

  // The client becomes ready and reports the end in a later event-loop turn.
  void EndRequest(std::uint16_t code) {
    connection.Close();
    // Queued, so the callers up the stack return before OnRequestDone runs. With the client as
    // context, Qt drops the call if the client is destroyed first.
    QMetaObject::invokeMethod(
        &q_,
        [this, code] {
          // Set before the event, so OnRequestDone may start the next request.
          ready = true;
          if (q_.OnRequestDone) q_.OnRequestDone(THttpRequest::httpGET, code);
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
  ReplyHeader lastReply_;        // of the last reply whose header was read
  bool pageEnded_ = false;       // the body of the last connection's reply ended
  std::optional<BodyCutShort> cutShort_;
  bool answeredWithoutTls_ = false;
  ReplyFault replyFault_ = ReplyFault::None;
};

THttpCli::THttpCli(QObject* parent) : QObject(parent), d_(std::make_unique<Private>(*this)) {}

THttpCli::~THttpCli() = default;

void THttpCli::SetMultiThreaded(bool) {}

void THttpCli::GetASync() {
  if (!d_->ready) throw EHttpException("HTTP component is busy", 1);
  // The view of URL is needed only during Start, which keeps copies, so URL may change while the
  // request runs.
  d_->Start(std::string_view(URL.constData(), static_cast<std::size_t>(URL.size())));
}

bool THttpCli::Ready() const { return d_->ready; }

std::size_t THttpCli::BodyRoomToReserve() const { return d_->BodyRoomToReserve(); }

void THttpCli::SetLimits(const RequestLimits& limits) { d_->limits = limits; }

void THttpCli::AddTrustedCertificates(const QList<QSslCertificate>& certificates) {
  d_->connection.trustedCertificates += certificates;
}

QString THttpCli::LastErrorText() const { return d_->lastErrorText; }

int THttpCli::StatusCode() const { return d_->LastReply().status; }

QByteArray THttpCli::ReasonPhrase() const {
  return QByteArray::fromStdString(d_->LastReply().reason);
}

bool THttpCli::PageEnded() const { return d_->PageEnded(); }

std::optional<BodyCutShort> THttpCli::CutShort() const { return d_->CutShort(); }

bool THttpCli::AnsweredWithoutTls() const { return d_->AnsweredWithoutTls(); }
ReplyFault THttpCli::Fault() const { return d_->Fault(); }

}  // namespace updater
