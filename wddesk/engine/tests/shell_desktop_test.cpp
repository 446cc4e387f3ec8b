// The engine reads what the shell writes: a new system's desktop, made by
// the shell start that PrfReset runs, is found where the shell put it.
#include <gtest/gtest.h>

#include <string>

#include "dos/provision.h"
#include "engine/object_handles.h"
#include "prf/makeini.h"
#include "prf/prf.h"
#include "test_prefix.h"
#include "wps/winobject_api.h"

namespace wddesk {
namespace {

class ShellDesktopTest : public os2::test::PrefixTest {};

TEST_F(ShellDesktopTest, AFreshProfileMadeRunningByPrfResetResolvesToCDesktop) {
  ASSERT_EQ(os2::dos::ProvisionPrefix(prefix.dir()), 0u);
  os2::prf::BuildProfileFromScript("C:\\OS2\\OS2.INI", "C:\\OS2\\INI.RC");
  os2::prf::BuildProfileFromScript("C:\\OS2\\OS2SYS.INI", "C:\\OS2\\INISYS.RC");
  std::string user = "C:\\OS2\\OS2.INI", system = "C:\\OS2\\OS2SYS.INI";
  PRFPROFILE pair{static_cast<ULONG>(user.size() + 1), user.data(), static_cast<ULONG>(system.size() + 1),
                  system.data()};
  ASSERT_TRUE(PrfReset(0, &pair));
  ASSERT_NE(WinQueryObject("<WP_SYSED>"), 0u);

  char path[CCHMAXPATH] = {};
  ULONG size = sizeof path;
  EXPECT_EQ(QueryDesktopDirectory(&size, path), 10u);
  EXPECT_STREQ(path, "C:\\Desktop");
}

}  // namespace
}  // namespace wddesk
