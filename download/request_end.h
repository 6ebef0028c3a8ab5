#pragma once
// What the client reports of a request as values: a body's start, and the
// request's end with its error number, the site's last status, how far the
// page got and what failed. Codes and numbers only; the front ends' texts
// (their catalogue) say them in words.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "download/reply_fault.h"
#include "download/reply_reader.h"

namespace updater {

// The relocations one request follows; the next one ends it with 10062.
inline constexpr int kMaxRelocations = 20;

// What, beyond its error number, ended a request; the front ends' texts say
// it in words.
enum class EndDetail {
  None,                   // a reply was read whole, or the connection closed with none
  AddressWithoutHost,     // the address has no host, or a port not 1 to 65535
  AddressUnsafeHost,      // the address's host holds a control byte or a blank
  AddressInvalidIPv6,     // a bracketed host that is no IPv6 address
  RelocationWithoutHost,  // a Location without a host
  RelocationUnsafeHost,   // a Location whose host holds a control byte or a blank
  TooManyRelocations,
  LookupFailed,        // the host's name could not be looked up
  ConnectFailed,       // the connection was refused or its attempt timed out
  SocketFailed,        // the socket reported another failure
  TlsFailed,           // the TLS handshake failed or the certificate is not trusted
  AnsweredWithoutTls,  // the handshake met a server that answers in plain HTTP there
  ConnectionReset,     // the server reset the connection
  TooSlow,             // below the low-speed limit
  OutOfMemory,         // no memory left while the reply was read or handed on
  ReplyUnreadable,     // the reply reader failed otherwise
  BrokenReply,         // the reply broke HTTP's rules or a limit: RequestEnd::replyFault
};

// A body begins: the status of the reply it belongs to, and the room it may
// need, its announced length but no more than the request may still deliver
// (0 when the reply announced none).
struct BodyStart {
  int status = 0;
  std::string reason;  // the status line's text after the code, as sent
  std::size_t roomToReserve = 0;
};

// How a request ended, as one value.
struct RequestEnd {
  std::uint16_t errorCode = 0;  // a WinSock number (error_numbers.h); 0 for none
  // Of the last reply whose header was read (interim replies do not count);
  // 0 and empty before any header.
  int status = 0;
  std::string reason;
  // OnDocEnd came for the body of the request's last reply: false when that
  // reply had no body, its body ended without a byte, or it did not end.
  bool pageEnded = false;
  // How far the last body got where the server closed before its declared
  // length or its last chunk; such a request ends with 10053.
  std::optional<BodyCutShort> cutShort;
  EndDetail detail = EndDetail::None;
  ReplyFault replyFault = ReplyFault::None;  // for EndDetail::BrokenReply
  // The TLS library's own words for a failed handshake or an untrusted
  // certificate (10013); empty otherwise.
  QString tlsText;
};

}  // namespace updater
