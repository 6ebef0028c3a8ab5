/*
 * Cuts a filter at its bars and pairs the parts.
 */
#include "window/filter_entries.h"

#include <QStringList>

namespace updater {

QList<FilterEntry> FilterEntries(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QList<FilterEntry> entries;
  // An unpaired last part is dropped, so an empty filter gives no entries.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) entries.append({parts[i], parts[i + 1]});
  return entries;
}

}  // namespace updater
