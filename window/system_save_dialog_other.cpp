#include "window/system_save_dialog.h"

namespace updater {

// Off Windows the program drives no system dialog of its own: the toolkit's
// dialog is used.
std::optional<QString> RunSystemSaveDialog(QWidget*, const QString&, const QList<FilterEntry>&) {
  return std::nullopt;
}

}  // namespace updater
