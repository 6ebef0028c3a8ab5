#include "window/window_frame.h"

namespace updater {

Qt::WindowFlags FormWindowFlags() {
  // A tool window in the toolkit's sense would have the small caption, but on
  // Windows it gets no taskbar button, no Alt+Tab entry and no activation when
  // shown, and elsewhere window managers leave it out of their task lists too.
  return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
}

}  // namespace updater
