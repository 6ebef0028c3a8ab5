#pragma once
// The system's own save dialog, where the program drives it itself (Windows):
// the proposed name or path, the filter entries with the first one selected,
// no default extension, no overwrite question, resizable, the read-only box
// hidden.

#include <QList>
#include <QString>
#include <optional>

#include "window/filter_entries.h"

class QWidget;

namespace updater {

// Runs the dialog modally over `owner`'s window. Gives the chosen path, an
// empty text when the user cancelled, or nothing where the program has no such
// dialog to drive, and the toolkit's dialog is to be used.
std::optional<QString> RunSystemSaveDialog(QWidget* owner, const QString& fileName,
                                           const QList<FilterEntry>& entries);

}  // namespace updater
