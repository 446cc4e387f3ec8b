// A running system whose shell holds the desktop, with WDOBJCLS installed
// as C:\KSY\DLL\WDOBJCLS.DLL and KSObjMan registered, as the installer
// leaves it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "prf/prf.h"
#include "test_running_profiles.h"
#include "wps/object_store.h"
#include "wps/object_table.h"
#include "wps/shell_start.h"
#include "wps/winobject_api.h"
#include "wps/wpabstract.h"
#include "wps/wpfolder.h"

namespace wdobjcls::test {

// Prepares the system the tests run on. SetUp enters the desktop in the user profile, starts the
// shell, copies the module onto drive C and registers KSObjMan from it, in that order. Tests then
// make objects with Create and turn the handles into live objects with Object or Manager. This
// path and the host path that SetUp copies to must name the same file.
inline constexpr char kModulePath[] = "C:\\KSY\\DLL\\WDOBJCLS.DLL";

// A suite setting the object manager keeps in the user profile ("Kessaly").
inline std::string SuiteUserString(const char* key) {
  char buffer[600] = "";
  PrfQueryProfileString(HINI_USERPROFILE, "Kessaly", key, "", buffer, sizeof buffer);
  return buffer;
}

class ManagerTest : public os2::test::RunningProfilesTest {
 protected:
  void SetUp() override {
    RunningProfilesTest::SetUp();
    // Must precede StartShell, since the later steps and Create's default location rely on a
    // desktop being there.
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, os2::wps::kInstallObjectApp, "Desktop;WPDesktop;?:\\",
                                      "OBJECTID=<WP_DESKTOP>;"));
    ASSERT_TRUE(os2::wps::StartShell());
    std::filesystem::create_directories(prefix.DriveDir('C') / "KSY" / "DLL");
    std::filesystem::copy_file(WDOBJCLS_MODULE, prefix.DriveDir('C') / "KSY" / "DLL" / "WDOBJCLS.DLL");
    ASSERT_TRUE(WinRegisterObjectClass("KSObjMan", kModulePath));
  }

  HOBJECT Create(const char* className, const char* title, const char* setup,
                 const char* location = "<WP_DESKTOP>") {
    // With CO_FAILIFEXISTS a second object with the same OBJECTID is not created, so a second
    // Manager() with the default setup gives null.
    return WinCreateObject(className, title, setup, location, CO_FAILIFEXISTS);
  }
  template <typename T = WPObject>
  T* Object(HOBJECT handle) {
    // The cast gives null for an object of another class as well as for a null object, so callers
    // assert on the result.
    return dynamic_cast<T*>(os2::wps::WakeObject(handle));
  }
  WPObject* Manager(const char* setup = "OBJECTID=<OBJMAN>;") {
    HOBJECT handle = Create("KSObjMan", "Object Manager", setup);
    return handle ? Object(handle) : nullptr;
  }
  std::string Host(const std::filesystem::path& relative) const { return prefix.ReadHostFile(relative); }
};

}  // namespace wdobjcls::test
