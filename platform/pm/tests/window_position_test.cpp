// WinStoreWindowPos and WinRestoreWindowPos on the session's windows: the
// SWP that OS/2 keeps, y counted from the bottom of the screen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "pm/pmwin.h"
#include "pm/windows.h"
#include "test_running_profiles.h"
#include "wps/winobject_api.h"

namespace {

class WindowPositionTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override { os2::test::MakeRunningProfiles(prefix); }
};

TEST_F(WindowPositionTest, KeptAsOs2KeepsThemAndPutBack) {
  QWidget window;
  window.resize(300, 200);
  window.move(50, 60);
  window.show();
  const HWND handle = os2::pm::WinHandleOf(&window);
  ASSERT_TRUE(WinStoreWindowPos("PM_Test", "Window", handle));

  SWP kept;
  ULONG length = sizeof kept;
  ASSERT_TRUE(PrfQueryProfileData(HINI_USERPROFILE, "PM_Test", "Window", &kept, &length));
  const QRect frame = window.frameGeometry();
  const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
  EXPECT_EQ(kept.x, frame.x());
  EXPECT_EQ(kept.y, screenHeight - frame.bottom() - 1);
  EXPECT_EQ(kept.cx, frame.width());
  EXPECT_EQ(kept.cy, frame.height());
  EXPECT_TRUE(kept.fl & SWP_SHOW);

  window.resize(120, 90);
  window.move(5, 5);
  ASSERT_TRUE(WinRestoreWindowPos("PM_Test", "Window", handle));
  EXPECT_EQ(window.frameGeometry(), frame);
  EXPECT_FALSE(WinStoreWindowPos("PM_Test", "Window", 0x7FFFFFFF));  // no such window
}

}  // namespace
