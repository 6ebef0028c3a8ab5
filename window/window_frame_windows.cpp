#include "window/window_frame.h"

#include <windows.h>

#include <QGuiApplication>
#include <QWidget>

namespace updater {

// Windows shows a window with both extended styles in the taskbar and in
// Alt+Tab, with the tool window's small caption; the toolkit sets only the
// first one, for its tool windows.
void UseSmallCaptionKeepingTaskbarButton(QWidget& form) {
  if (QGuiApplication::platformName() != QLatin1String("windows")) return;
  const auto window = reinterpret_cast<HWND>(form.winId());
  // In the system's pixels, which differ from the toolkit's on a scaled screen.
  RECT frame{};
  GetClientRect(window, &frame);
  const LONG_PTR extended = GetWindowLongPtrW(window, GWL_EXSTYLE);
  SetWindowLongPtrW(window, GWL_EXSTYLE, extended | WS_EX_TOOLWINDOW | WS_EX_APPWINDOW);
  // The caption is lower now: the frame is measured anew for the same client area.
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
  SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
}

}  // namespace updater
