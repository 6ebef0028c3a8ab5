#pragma once
// The add-on's data file for two members, Zorvak with 120 points and Vexmar
// with 75, the bid fields 0, 9999, 0, 0, 0 and only Secret Bids ticked; and
// the config.ini of those settings.

#include <QByteArray>

namespace updater::test {

// config.ini with the worked example's bid fields and switches, and `url`.
inline QByteArray WorkedExampleSettings(const QByteArray& url) {
  return "[Config]\r\nUrl=" + url +
         "\r\nMin=0\r\nMax=9999\r\nTake=0\r\nTimer=0\r\nTimerBid=0\r\nAllowFloats=0\r\n"
         "UseWebDkps=0\r\nAutoUpdatedkps=0\r\nSecretBids=1\r\n";
}

inline constexpr char kWorkedExampleFile[] =
    "QuorvaneUsers = {\r\n"
    "\t[\"Zorvak\"] = 120,\r\n"
    "\t[\"Vexmar\"] = 75,\r\n"
    "}\r\n"
    "\r\n"
    "QuorvaneConfig = {\r\n"
    "\t[\"quorvane_min_bid\"] = 0,\r\n"
    "\t[\"quorvane_max_bid\"] = 9999,\r\n"
    "\t[\"takedkps\"] = 0,\r\n"
    "\t[\"timer\"] = 0,\r\n"
    "\t[\"timerbid\"] = 0,\r\n"
    "\t[\"use_web_dkp\"] = 0,\r\n"
    "\t[\"autoupdate\"] = 0,\r\n"
    "\t[\"secretbids\"] = 1,\r\n"
    "}\r\n";

}  // namespace updater::test
