// CentreWindow and TrimSystemMenu.
#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "pm/windows.h"
#include "window_helpers.h"

namespace {

TEST(CentreWindow, MovesToTheMiddleUnchangedInSizeAndShows) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  struct Case {
    int width, height;
  };
  // Odd leftovers are cut by integer division; a window larger than the
  // screen starts left of and above it.
  const Case cases[] = {{200, 100}, {201, 99}, {screen.width() + 40, 50}};
  for (const Case& c : cases) {
    QDialog dialog;
    dialog.resize(c.width, c.height);
    CentreWindow(os2::pm::WinHandleOf(&dialog));
    const QRect frame = dialog.frameGeometry();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.size(), QSize(c.width, c.height));
    EXPECT_EQ(frame.x() - screen.x(), (screen.width() - frame.width()) / 2) << c.width;
    EXPECT_EQ(frame.y() - screen.y(), (screen.height() - frame.height()) / 2) << c.height;
  }
}

TEST(TrimSystemMenu, LeavesMoveAndCloseAndAFixedSize) {
  QDialog sized;
  sized.setWindowFlags(sized.windowFlags() | Qt::WindowMinMaxButtonsHint);
  sized.resize(300, 120);
  sized.show();
  TrimSystemMenu(&sized);
  const Qt::WindowFlags flags = sized.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(sized.isVisible());  // still shown after the change of flags
  EXPECT_EQ(sized.minimumSize(), QSize(300, 120));
  EXPECT_EQ(sized.maximumSize(), QSize(300, 120));

  // Without a size of its own, the size its layout asks for.
  QDialog laidOut;
  auto* layout = new QVBoxLayout(&laidOut);
  layout->addWidget(new QPushButton("OK"));
  TrimSystemMenu(os2::pm::WinHandleOf(&laidOut));
  laidOut.show();
  EXPECT_EQ(laidOut.size(), laidOut.sizeHint());
  EXPECT_EQ(laidOut.minimumSize(), laidOut.maximumSize());
}

}  // namespace
