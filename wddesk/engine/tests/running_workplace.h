// The running workplace as the engine's tests check it: the desktop the
// shell's profile entries name and the running profile pair.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/object_handles.h"
#include "prf/prf.h"

namespace wddesk::test {

inline std::string RunningDesktop() {
  char buffer[CCHMAXPATH] = {};
  ULONG size = sizeof buffer;
  return QueryDesktopDirectory(&size, buffer) ? buffer : "";
}

inline std::pair<std::string, std::string> RunningPair() {
  char user[CCHMAXPATH] = {}, system[CCHMAXPATH] = {};
  PRFPROFILE names{sizeof user, user, sizeof system, system};
  EXPECT_TRUE(PrfQueryProfile(0, &names));
  return {user, system};
}

}  // namespace wddesk::test
