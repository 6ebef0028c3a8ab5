#pragma once
// The steps that both front ends take, the window and the command line: the
// status texts of a download, the page collected from the client's events and
// the status once it is read, the rows and the bidding settings made into the
// add-on's file text, and the texts that tell how an export went. Widget-free,
// so the command line runs them on a core application.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download/http_cli.h"
#include "download/status_texts.h"
#include "export/lua_export.h"
#include "settings/window_settings.h"
#include "standings/member_row.h"
#include "standings/page_read.h"
#include "standings/read_members.h"

namespace updater {

inline constexpr char kNumericFieldsErrorText[] = "There are error in numeric values";
inline constexpr char kNotExportedText[] = "Not exported";

// Room for the announced body at once, so the page is not copied as it grows;
// no more than the client accepts. A relocation's body may already lie in
// front: gives where in the page the beginning body starts.
std::size_t BeginBody(QByteArray& page, const THttpCli& client);

// A piece of the body appended to the page.
void AppendPiece(QByteArray& page, const char* buffer, int len);

// The status text once the page is read: "file downloaded", why the read
// stopped, or why `client`'s page gave no members.
QString StatusAfterReading(const PageRead& read, const THttpCli& client);

// The add-on's file text, or nothing when one of the five numeric fields is no
// number (then the status says kNumericFieldsErrorText).
std::optional<std::string> ExportFileText(const std::vector<MemberRow>& rows,
                                          const BidSettings& bids, char decimalSeparator);

// A path in a message, as the messages about files show it: in native separators.
QString ShownPath(const QString& path);

// "Exported N members to PATH", or "Exported 1 member to PATH".
QString ExportedText(std::size_t members, const QString& path);

// The question before an empty member list replaces a file that lists members.
QString ReplaceWithEmptyListQuestion(const QString& path);

// The remembered file kept in config.ini, and back.
QString ExportFileFromSettings(const std::string& exportFile);
std::string ExportFileForSettings(const QString& path);

}  // namespace updater
