// Qt reports a clean close and a reset alike as RemoteHostClosedError; the
// client tells them apart itself (connection_probe.h).
//
// Qt's socket layer passes no system error number on, and on Linux and Windows
// alike it reports several system errors as NetworkError. Its own English text
// (the program loads no translations) tells them apart: "Connection timed out"
// is the system giving up the connection attempt (on Windows after about 21 s);
// any text not in the table is an unreachable network or a failed read or
// write.

#include "download/socket_errors.h"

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

std::uint16_t ErrorNumberOf(ReplyFault fault) {
  switch (fault) {
    case ReplyFault::None:
      return 0;
    case ReplyFault::NotHttp:
    case ReplyFault::ConflictingLength:
    case ReplyFault::InvalidLength:
    case ReplyFault::InvalidTransferCoding:
    case ReplyFault::UnreadableCoding:
      return wsa::kProtocolType;
    case ReplyFault::ClosedInHeader:
    case ReplyFault::ClosedInBody:
      return wsa::kConnectionAborted;
    case ReplyFault::TooLarge:
      return wsa::kNoBuffers;
  }
  return wsa::kProtocolType;
}

}  // namespace updater
