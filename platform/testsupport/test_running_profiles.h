// A running user and system profile for tests that need them: two profile
// files on drive C of the test prefix, made the running pair as a system
// start would leave it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "dos/state.h"
#include "prf/prf.h"
#include "test_prefix.h"

namespace os2::test {

inline constexpr char kRunningUserProfile[] = "C:\\OS2\\OS2.INI";
inline constexpr char kRunningSystemProfile[] = "C:\\OS2\\OS2SYS.INI";

// Writes one string entry into a profile file, creating it.
inline void WriteProfileString(const char* path, const char* app, const char* key, const char* text) {
  HINI hini = PrfOpenProfile(0, path);
  ASSERT_NE(hini, 0u) << path;
  EXPECT_TRUE(PrfWriteProfileString(hini, app, key, text));
  PrfCloseProfile(hini);
}

inline void MakeRunningProfiles(const TestPrefix& prefix) {
  std::filesystem::create_directories(prefix.DriveDir('C') / "OS2");
  WriteProfileString(kRunningUserProfile, "PM_Test", "Profile", "user");
  WriteProfileString(kRunningSystemProfile, "PM_Test", "Profile", "system");
  dos::SystemState state = dos::CurrentSystemState();
  state.userProfile = kRunningUserProfile;
  state.systemProfile = kRunningSystemProfile;
  ASSERT_EQ(dos::UpdateSystemState(state), 0u);
}

// Sets (or, with none, removes) a variable of the emulated system's
// environment, as a SET line of CONFIG.SYS leaves it after a system start.
inline void SetSystemVariable(const std::string& name, const std::optional<std::string>& value) {
  dos::SystemState state = dos::CurrentSystemState();
  if (value)
    state.environment[name] = *value;
  else
    state.environment.erase(name);
  ASSERT_EQ(dos::UpdateSystemState(state), 0u);
}

// Sets (or, with none, removes) a variable of the process's environment for
// the life of the object, so a developer's own variables stay out of a test.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    Set(value);
  }
  ~ScopedVariable() { Set(previous_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  void Set(const std::optional<std::string>& value) {
    if (value)
      ::setenv(name_.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// Base fixture: a fresh prefix whose running pair is ready.
class RunningProfilesTest : public PrefixTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(MakeRunningProfiles(prefix)); }
};

}  // namespace os2::test
