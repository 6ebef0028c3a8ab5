#pragma once
// Why a reply cannot be read as a page.

namespace updater {

enum class ReplyFault {
  None,
  NotHttp,  // the first line is not an HTTP/1.0 or 1.1 status line, or a chunk size is not hex
  ClosedInHeader,  // the connection ended in the middle of the header
  ClosedInBody,    // it ended before the body's declared length or its last chunk
  TooLarge,  // a line, the header or the body went beyond its limit, or too many interim replies
  ConflictingLength,      // Content-Length values that differ
  InvalidLength,          // a Content-Length value that is not a decimal number
  InvalidTransferCoding,  // a Transfer-Encoding list that frames no body: empty, chunked twice,
                          // not a token, or in an HTTP/1.0 reply
  UnreadableCoding,       // a transfer coding other than chunked, which the request did not ask for
};

}  // namespace updater
