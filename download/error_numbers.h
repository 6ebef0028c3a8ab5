#pragma once
// The error numbers that a request ends with. They are WinSock's numbers on
// every platform, since those are what the status line shows.

#include <cstdint>

namespace updater::wsa {

constexpr std::uint16_t kAccessDenied = 10013;         // WSAEACCES
constexpr std::uint16_t kInvalidArgument = 10022;      // WSAEINVAL
constexpr std::uint16_t kWouldBlock = 10035;           // WSAEWOULDBLOCK
constexpr std::uint16_t kInProgress = 10036;           // WSAEINPROGRESS
constexpr std::uint16_t kMessageSize = 10040;          // WSAEMSGSIZE
constexpr std::uint16_t kProtocolType = 10041;         // WSAEPROTOTYPE
constexpr std::uint16_t kNotSupported = 10045;         // WSAEOPNOTSUPP
constexpr std::uint16_t kAddressInUse = 10048;         // WSAEADDRINUSE
constexpr std::uint16_t kAddressNotAvailable = 10049;  // WSAEADDRNOTAVAIL
constexpr std::uint16_t kNetworkUnreachable = 10051;   // WSAENETUNREACH
constexpr std::uint16_t kConnectionAborted = 10053;    // WSAECONNABORTED
constexpr std::uint16_t kConnectionReset = 10054;      // WSAECONNRESET
constexpr std::uint16_t kNoBuffers = 10055;            // WSAENOBUFS
constexpr std::uint16_t kTimedOut = 10060;             // WSAETIMEDOUT
constexpr std::uint16_t kConnectionRefused = 10061;    // WSAECONNREFUSED
constexpr std::uint16_t kTooManyLoops = 10062;         // WSAELOOP
constexpr std::uint16_t kHostUnreachable = 10065;      // WSAEHOSTUNREACH
constexpr std::uint16_t kSystemCallFailure = 10107;    // WSASYSCALLFAILURE
constexpr std::uint16_t kHostNotFound = 11001;         // WSAHOST_NOT_FOUND
constexpr std::uint16_t kTryAgain = 11002;             // WSATRY_AGAIN

}  // namespace updater::wsa
