#pragma once
// The status texts that end a download, for every front end alike: the
// specified text first, then a short reason in parentheses, from one table
// of reasons.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace updater {

// The texts a download's events put into the status line.
inline constexpr char kRequestingText[] = "Requesting URL to webserver";
inline constexpr char kUnableToConnectText[] = "Unable to connect";
inline constexpr char kFileDownloadedText[] = "file downloaded";

class THttpCli;

// "Error code: N (reason)"; a number without a reason of its own stands
// alone. `failureText` names what failed where that helps (a TLS failure).
QString ErrorCodeText(std::uint16_t code, const QString& failureText);

// What the status line says once `client`'s request is done with `code`:
// the error code for a failed request (for a page that the server's close
// cut short, with how far it got); `current` followed by what the site
// answered for one that ended without a page; else nothing (an empty text),
// since the page's own text stands.
QString RequestDoneText(const THttpCli& client, std::uint16_t code, const QString& current);

// "file downloaded" with the reason why a page gave no members: the site
// answered otherwise than 200, or the page holds no member links.
QString NoMembersText(int status, const QByteArray& reasonPhrase);

}  // namespace updater
