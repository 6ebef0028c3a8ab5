#pragma once
// The entries of a save dialog's filter, as both the toolkit's dialog and the
// system's own read them.

#include <QList>
#include <QString>

namespace updater {

// One entry of a filter such as "Lua files (*.lua)|*.lua|All files (*.*)|*.*":
// the text the dialog shows and the patterns, parted by ";", that it matches.
struct FilterEntry {
  QString description;
  QString patterns;
};

QList<FilterEntry> FilterEntries(const QString& filter);

}  // namespace updater
