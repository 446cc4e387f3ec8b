// The window tests' entry: one application object for the whole program,
// on the offscreen platform unless the run names another (the second run
// under a real X server does).
#include <gtest/gtest.h>

#include <cstdlib>

#include "pm_calls.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  if (!wddesk::windows::OpenWindowSession()) return 1;
  return RUN_ALL_TESTS();
}
