// How failures map to the WinSock numbers that a request ends with:
//
//   10013 WSAEACCES         TLS handshake or certificate failure; Qt's SocketAccessError
//   10022 WSAEINVAL         the address has no host (or a port that is not 1..65535),
//                           or its host holds a control byte or a blank;
//                           Qt's OperationError
//   10035 WSAEWOULDBLOCK    Qt's TemporaryError
//   10036 WSAEINPROGRESS    Qt's UnfinishedSocketOperationError
//   10040 WSAEMSGSIZE       Qt's DatagramTooLargeError
//   10041 WSAEPROTOTYPE     the reply's first line is not an HTTP/1.0 or 1.1 status line,
//                           a chunk size is not hexadecimal, Content-Length fields differ,
//                           or a Location's host holds a control byte or a blank;
//                           Qt's ProxyProtocolError
//   10045 WSAEOPNOTSUPP     Qt's UnsupportedSocketOperationError
//   10048 WSAEADDRINUSE     Qt's AddressInUseError
//   10049 WSAEADDRNOTAVAIL  Qt's SocketAddressNotAvailableError
//   10051 WSAENETUNREACH    Qt's NetworkError (network or host unreachable)
//   10053 WSAECONNABORTED   the connection closed in the middle of the reply header, or
//                           before the body's declared length or its last chunk;
//                           Qt's ProxyConnectionClosedError
//   10054 WSAECONNRESET     the connection was reset by the peer
//   10055 WSAENOBUFS        the bodies of one request beyond 256 MiB, a header beyond
//                           64 KiB or 100 lines, more than 10 interim replies, or no
//                           memory left while a reply is read; Qt's SocketResourceError
//   10060 WSAETIMEDOUT      under 1,024 bytes/s over 30 s; Qt's SocketTimeoutError
//                           and ProxyConnectionTimeoutError
//   10061 WSAECONNREFUSED   Qt's ConnectionRefusedError and ProxyConnectionRefusedError
//   10062 WSAELOOP          more than 20 relocations in one request
//   10107 WSASYSCALLFAILURE Qt's UnknownSocketError
//   11001 WSAHOST_NOT_FOUND QHostInfo::HostNotFound; Qt's HostNotFoundError and
//                           ProxyNotFoundError
//   11002 WSATRY_AGAIN      QHostInfo::UnknownError (the lookup failed for now)
//
// Qt reports a clean close and a reset alike as RemoteHostClosedError; the
// client tells them apart itself (connection_probe.h).
//
// Qt's socket layer passes no system error number on, and on Linux and Windows
// alike it reports several system errors as NetworkError. Its own English text
// (the program loads no translations) tells them apart:
//
//   10060 WSAETIMEDOUT      "Connection timed out": the system gave up the connection
//                           attempt (on Windows after about 21 s)
//   10065 WSAEHOSTUNREACH   "Host unreachable"
//   10048 WSAEADDRINUSE     "The bound address is already in use" (Windows, connecting)
//   10049 WSAEADDRNOTAVAIL  "The address is not available" (Windows, connecting)
//   10051 WSAENETUNREACH    any other text: the network is unreachable, or a read or
//                           write failed

#include "download/socket_errors.h"

#include <utility>

namespace updater {

std::uint16_t WsaErrorFor(QAbstractSocket::SocketError error) {
  using E = QAbstractSocket::SocketError;
  switch (error) {
    case E::ConnectionRefusedError:
    case E::ProxyConnectionRefusedError:
      return wsa::kConnectionRefused;
    case E::RemoteHostClosedError:
      return wsa::kConnectionReset;
    case E::HostNotFoundError:
    case E::ProxyNotFoundError:
      return wsa::kHostNotFound;
    case E::SocketAccessError:
    case E::SslHandshakeFailedError:
    case E::SslInternalError:
    case E::SslInvalidUserDataError:
    case E::ProxyAuthenticationRequiredError:
      return wsa::kAccessDenied;
    case E::SocketResourceError:
      return wsa::kNoBuffers;
    case E::SocketTimeoutError:
    case E::ProxyConnectionTimeoutError:
      return wsa::kTimedOut;
    case E::DatagramTooLargeError:
      return wsa::kMessageSize;
    case E::NetworkError:
      return wsa::kNetworkUnreachable;
    case E::AddressInUseError:
      return wsa::kAddressInUse;
    case E::SocketAddressNotAvailableError:
      return wsa::kAddressNotAvailable;
    case E::UnsupportedSocketOperationError:
      return wsa::kNotSupported;
    case E::UnfinishedSocketOperationError:
      return wsa::kInProgress;
    case E::ProxyConnectionClosedError:
      return wsa::kConnectionAborted;
    case E::ProxyProtocolError:
      return wsa::kProtocolType;
    case E::OperationError:
      return wsa::kInvalidArgument;
    case E::TemporaryError:
      return wsa::kWouldBlock;
    case E::UnknownSocketError:
      break;
  }
  return wsa::kSystemCallFailure;
}

std::uint16_t WsaErrorFor(QAbstractSocket::SocketError error, const QString& errorText) {
  struct NetworkFailure {
    const char* text;
    std::uint16_t number;
  };
  static constexpr NetworkFailure kNetworkFailures[] = {
      {"Connection timed out", wsa::kTimedOut},
      {"Host unreachable", wsa::kHostUnreachable},
      {"The bound address is already in use", wsa::kAddressInUse},
      {"The address is not available", wsa::kAddressNotAvailable},
  };
  if (error == QAbstractSocket::NetworkError) {
    for (const NetworkFailure& failure : kNetworkFailures) {
      if (errorText == QLatin1String(failure.text)) return failure.number;
    }
  }
  return WsaErrorFor(error);
}

std::uint16_t WsaErrorFor(QHostInfo::HostInfoError error) {
  switch (error) {
    case QHostInfo::NoError:
      return 0;
    case QHostInfo::HostNotFound:
      return wsa::kHostNotFound;
    case QHostInfo::UnknownError:
      break;
  }
  return wsa::kTryAgain;
}

ReplyFaultEnd EndOf(ReplyFault fault) {
  static constexpr std::pair<ReplyFault, ReplyFaultEnd> kEnds[] = {
      {ReplyFault::NotHttp, {wsa::kProtocolType, "The server's reply is not HTTP"}},
      {ReplyFault::ConflictingLength,
       {wsa::kProtocolType, "The reply gives two different lengths"}},
      {ReplyFault::InvalidLength, {wsa::kProtocolType, "The reply's length is not a number"}},
      {ReplyFault::InvalidTransferCoding,
       {wsa::kProtocolType, "The reply's transfer coding is not valid"}},
      {ReplyFault::UnreadableCoding,
       {wsa::kProtocolType, "The reply comes in a transfer coding that cannot be read"}},
      {ReplyFault::ClosedInHeader,
       {wsa::kConnectionAborted, "The connection closed in the middle of the reply header"}},
      {ReplyFault::ClosedInBody,
       {wsa::kConnectionAborted, "The connection closed before the end of the reply's body"}},
      {ReplyFault::TooLarge, {wsa::kNoBuffers, "The reply is too large"}},
  };
  for (const auto& [known, end] : kEnds) {
    if (known == fault) return end;
  }
  return {};
}

}  // namespace updater
