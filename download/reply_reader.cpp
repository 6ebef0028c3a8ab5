#include "download/reply_reader.h"

namespace updater {
ReplyReader::ReplyReader(ReplyLimits limits)
    : limits_(limits), head_(limits_), bodyData_(limits_.maxBodyBytes) {}

ReplyState ReplyReader::State() const {
  if (phase_ == Phase::Done) return ReplyState::Complete;
  if (phase_ == Phase::Failed) return ReplyState::Failed;
  return ReplyState::Reading;
}

ReplyState ReplyReader::Feed(const char* data, std::size_t size) {
  batch_ = {};
  while (size > 0 && State() == ReplyState::Reading) {
    const std::size_t used = phase_ == Phase::Head ? ReadHead(data, size) : ReadBody(data, size);
    data += used;
    size -= used;
  }
  FlushBodyData();
  return State();
}

ReplyState ReplyReader::Close() {
  batch_ = {};
  if (State() == ReplyState::Reading) {
    const ReplyFault fault = FaultAtClose();
    if (fault == ReplyFault::None) {
      phase_ = Phase::Done;
    } else {
      Fail(fault);
    }
  }
  EndOpenBody();
  return State();
}

// Why the reply is not whole if the server closes now; None when it is.
ReplyFault ReplyReader::FaultAtClose() const {
  if (phase_ == Phase::Head) return head_.Begun() ? ReplyFault::ClosedInHeader : ReplyFault::None;
  return std::holds_alternative<UntilCloseDecoder>(decoder_) ? ReplyFault::None
                                                             : ReplyFault::ClosedInBody;
}

std::optional<BodyCutShort> ReplyReader::CutShort() const {
  if (fault_ != ReplyFault::ClosedInBody) return std::nullopt;
  const ReplyHeader& header = Header();
  return BodyCutShort{bodyData_.Bytes(), header.chunked ? std::nullopt : header.contentLength};
}

std::size_t ReplyReader::ReadHead(const char* data, std::size_t size) {
  const std::size_t used = head_.Feed(data, size);
  if (head_.State() == HeadState::Failed) Fail(head_.Fault());
  if (head_.State() == HeadState::Read) OnHeadRead();
  return used;
}

void ReplyReader::OnHeadRead() {
  const ReplyHeader& header = Header();
  if (!header.hasBody) {
    phase_ = Phase::Done;
    return;
  }
  if (header.chunked) {
    decoder_.emplace<ChunkedDecoder>(limits_.maxLineBytes);
  } else if (header.contentLength) {
    decoder_.emplace<SizedBodyDecoder>(*header.contentLength);
  }
  phase_ = Phase::Body;
  BeginBody();
}

std::size_t ReplyReader::ReadBody(const char* data, std::size_t size) {
  const DecodeStep step =
      std::visit([&](auto& decoder) { return decoder.Feed(data, size, bodyData_); }, decoder_);
  switch (step.status) {
    case BodyStatus::Reading:
      break;
    case BodyStatus::Ended:
      phase_ = Phase::Done;
      EndBody();
      break;
    case BodyStatus::NotChunked:
      Fail(ReplyFault::NotHttp);
      break;
    case BodyStatus::TooLarge:
      Fail(ReplyFault::TooLarge);
      break;
  }
  return step.used;
}

void ReplyReader::FlushBodyData() {
  const std::string_view data = bodyData_.TakePiece();
  if (!data.empty()) batch_.data = data;
}

void ReplyReader::BeginBody() {
  bodyOpen_ = true;
  batch_.begins = true;
}

void ReplyReader::EndBody() {
  FlushBodyData();
  bodyOpen_ = false;
  batch_.ends = true;
}

// Only a whole reply's body ends: what arrived of one that the close cut
// short, or that failed, is no page.
void ReplyReader::EndOpenBody() {
  if (bodyOpen_ && bodyData_.Bytes() > 0 && phase_ == Phase::Done) EndBody();
}

void ReplyReader::Fail(ReplyFault fault) {
  fault_ = fault;
  phase_ = Phase::Failed;
}

}  // namespace updater
