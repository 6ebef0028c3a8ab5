#pragma once
// How the socket layer's failures and a broken reply map to the WinSock
// numbers of error_numbers.h.

#include <QAbstractSocket>
#include <QHostInfo>
#include <cstdint>

#include "download/error_numbers.h"
#include "download/reply_fault.h"

namespace updater {

std::uint16_t WsaErrorFor(QAbstractSocket::SocketError error);
// The same, told apart by the socket's error text where Qt reports several
// system errors as one: a connection attempt that the system timed out, an
// unreachable host or network, an address in use or not available are all
// NetworkError, on Linux and on Windows alike.
std::uint16_t WsaErrorFor(QAbstractSocket::SocketError error, const QString& errorText);
std::uint16_t WsaErrorFor(QHostInfo::HostInfoError error);
// The number a broken reply ends its request with; 0 for ReplyFault::None.
std::uint16_t ErrorNumberOf(ReplyFault fault);

}  // namespace updater
