#pragma once
// The log of `updater --export --log FILE`: one dated line per run with its
// result, for a scheduled refresh that no one watches. A Windows task keeps
// nothing of a program's output, and a cron job's mail is easily lost; the
// line stays in the settings folder beside config.ini.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace updater {

// "2027-01-04 18:30:00 <result>" in local time. The result's lines (those
// the console shows one under the other) are joined by "; ", and each
// control character in them (a line end in a file name or in a page's text
// among them) is written as \xHH, U+2028 and U+2029 as \u2028 and \u2029,
// so that one run is always one line.
QString LogLine(const QDateTime& when, const QStringList& resultLines);

// Appends `line` and a line end, as UTF-8, to the log at `path`. Gives the
// text of a failure, "Cannot write the log PATH (the disk is full)", or an
// empty text once the line is on the disk.
QString AppendLogLine(const QString& path, const QString& line);

}  // namespace updater
