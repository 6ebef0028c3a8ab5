// The form's native window on Windows, as the system sees it: the small
// caption of a tool window with a close box only, a fixed border, and still a
// taskbar button and an Alt+Tab entry. Needs the windows platform plugin on a
// display (QT_QPA_PLATFORM=windows); other platforms give no window handle.

#include <windows.h>

#include <QGuiApplication>
#include <QTest>

#include "tests/gui/gui_test_support.h"
#include "window/updater.h"

namespace updater {
namespace {

class NativeWindowTest : public test::InTemporaryFolder {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("windows"))
      GTEST_SKIP() << "needs QT_QPA_PLATFORM=windows on a display for a real window handle; "
                      "this run uses the "
                   << QGuiApplication::platformName().toStdString() << " platform";
    InTemporaryFolder::SetUp();
  }
};

TEST_F(NativeWindowTest, SmallCaptionCloseBoxOnlyFixedBorderAndATaskbarButton) {
  TFormUpdate window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const auto handle = reinterpret_cast<HWND>(window.winId());
  const LONG_PTR style = GetWindowLongPtrW(handle, GWL_STYLE);
  const LONG_PTR extended = GetWindowLongPtrW(handle, GWL_EXSTYLE);

  EXPECT_TRUE(extended & WS_EX_APPWINDOW) << "the taskbar button and the Alt+Tab entry";
  EXPECT_TRUE(extended & WS_EX_TOOLWINDOW) << "the small caption";
  EXPECT_EQ(GetWindow(handle, GW_OWNER), nullptr) << "an owned window has no taskbar button";
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU) << "the close box";
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME) << "a border that resizes";

  // The client area keeps its size, in the system's pixels on a scaled screen too.
  RECT client{};
  ASSERT_TRUE(GetClientRect(handle, &client));
  const qreal scale = window.devicePixelRatioF();
  EXPECT_EQ(client.right - client.left, qRound(715 * scale));
  EXPECT_EQ(client.bottom - client.top, qRound(457 * scale));
  QTRY_VERIFY_WITH_TIMEOUT(GetForegroundWindow() == handle, 5000);
}

}  // namespace
}  // namespace updater
