#include "window/window_frame.h"

namespace updater {

// Elsewhere the window manager draws the caption: the flags are all there is.
void UseSmallCaptionKeepingTaskbarButton(QWidget&) {}

}  // namespace updater
