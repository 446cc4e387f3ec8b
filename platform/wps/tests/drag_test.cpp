// Drag items as drop targets see them: rendering mechanism and format
// strings, string handles and drags of shell objects.
#include <gtest/gtest.h>

#include "wps/drag.h"

namespace {

TEST(DragTest, RenderingMechanismAndFormatStrings) {
  struct Case {
    const char* rmf;
    const char* mechanism;
    const char* format;
    bool offered;
  } cases[] = {
      {"<DRM_OBJECT,DRF_OBJECT>", "DRM_OBJECT", "DRF_OBJECT", true},
      {"<DRM_OS2FILE,DRF_TEXT>", "DRM_OBJECT", "DRF_OBJECT", false},
      {"<DRM_OS2FILE,DRF_TEXT>,<DRM_OBJECT,DRF_OBJECT>", "DRM_OBJECT", "DRF_OBJECT", true},
      {"(DRM_OS2FILE,DRM_PRINT)x(DRF_TEXT,DRF_UNKNOWN)", "DRM_PRINT", "DRF_UNKNOWN", true},
      {"(DRM_OS2FILE,DRM_PRINT)x(DRF_TEXT)", "DRM_OBJECT", "DRF_TEXT", false},
      {"(DRM_OS2FILE)x(DRF_TEXT),<DRM_OBJECT, DRF_OBJECT>", "DRM_OBJECT", "DRF_OBJECT", true},
      {"<DRM_OS2FILE,DRF_TEXT>", "DRM_OS2FILE", nullptr, true},  // no format asked: any
      {"<DRM_OBJECT DRF_OBJECT>", "DRM_OBJECT", "DRF_OBJECT", false},
      {"<DRM_OBJECT,DRF_OBJECT", "DRM_OBJECT", "DRF_OBJECT", false},
      {"(DRM_OBJECT,x(DRF_OBJECT)", "DRM_OBJECT", "DRF_OBJECT", false},
      {"", "DRM_OBJECT", "DRF_OBJECT", false},
  };
  for (const Case& c : cases) {
    DRAGITEM item;
    item.hstrRMF = DrgAddStrHandle(c.rmf);
    EXPECT_EQ(DrgVerifyRMF(&item, c.mechanism, c.format) == TRUE, c.offered) << c.rmf;
    DrgDeleteStrHandle(item.hstrRMF);
  }
  DRAGITEM none;
  EXPECT_FALSE(DrgVerifyRMF(&none, "DRM_OBJECT", "DRF_OBJECT"));
}

TEST(DragTest, StringHandles) {
  HSTR handle = DrgAddStrHandle("DRT_TEXT");
  char buffer[5];
  EXPECT_EQ(DrgQueryStrName(handle, sizeof buffer, buffer), 4u);
  EXPECT_STREQ(buffer, "DRT_");
  EXPECT_TRUE(DrgDeleteStrHandle(handle));
  EXPECT_FALSE(DrgDeleteStrHandle(handle));
  EXPECT_EQ(DrgQueryStrName(handle, sizeof buffer, buffer), 0u);
}

TEST(DragTest, ObjectDragsCarryTheirObjectsAheadOfTheRecord) {
  auto* first = reinterpret_cast<WPObject*>(0x1000);
  auto* second = reinterpret_cast<WPObject*>(0x2000);
  os2::wps::ObjectDrag drag({first, second});
  drag.AddForeignItem("<DRM_OS2FILE,DRF_TEXT>");
  ASSERT_EQ(DrgQueryDragitemCount(drag.Info()), 3u);
  DRAGITEM item;
  ASSERT_TRUE(DrgQueryDragitem(drag.Info(), sizeof item, &item, 1));
  EXPECT_EQ(OBJECT_FROM_PREC(reinterpret_cast<void*>(item.ulItemID)), second);
  EXPECT_TRUE(DrgVerifyRMF(&item, "DRM_OBJECT", "DRF_OBJECT"));
  EXPECT_FALSE(DrgQueryDragitem(drag.Info(), sizeof item, &item, 3));
  EXPECT_FALSE(DrgVerifyRMF(DrgQueryDragitemPtr(drag.Info(), 2), "DRM_OBJECT", "DRF_OBJECT"));
}

}  // namespace
