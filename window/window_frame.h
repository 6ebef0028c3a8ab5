#pragma once
// The form's frame: a caption with a close box only, at a fixed size, and a
// taskbar button and a place in the window switcher as a program's main
// window has. On Windows the caption is the small one of a tool window.

#include <Qt>

class QWidget;

namespace updater {

// The toolkit's flags for the form: a top-level window whose caption offers
// the close box and neither minimise nor maximise, with a fixed border.
Qt::WindowFlags FormWindowFlags();

// With the Windows platform, creates the form's native window and gives it the
// small caption of a tool window while it keeps its taskbar button and its
// Alt+Tab entry; the client area keeps its size. Elsewhere it does nothing.
void UseSmallCaptionKeepingTaskbarButton(QWidget& form);

}  // namespace updater
