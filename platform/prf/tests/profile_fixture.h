// A test prefix with C:\OS2 and a running pair C:\OS2\OS2.INI and
// C:\OS2\OS2SYS.INI, and short ways to read entries.
#pragma once

#include <filesystem>
#include <string>

#include "dos/state.h"
#include "prf/prf.h"
#include "test_prefix.h"

namespace os2::prf::test {

class ProfileTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(prefix.DriveDir('C') / "OS2");
    dos::SystemState state = dos::CurrentSystemState();
    state.userProfile = "C:\\OS2\\OS2.INI";
    state.systemProfile = "C:\\OS2\\OS2SYS.INI";
    ASSERT_EQ(dos::UpdateSystemState(state), 0u);
  }

  std::filesystem::path Host(const std::string& relativeToC) const { return prefix.DriveDir('C') / relativeToC; }
  std::string HostBytes(const std::string& relativeToC) const {
    return prefix.ReadHostFile(std::filesystem::path("drives/C") / relativeToC);
  }

  // The entry's bytes (a name list for a null app or key), or "<missing>".
  static std::string Get(HINI hini, const char* app, const char* key) {
    ULONG size = 0;
    if (!PrfQueryProfileSize(hini, app, key, &size)) return "<missing>";
    std::string data(size, '\0');
    ULONG length = size;
    if (!PrfQueryProfileData(hini, app, key, data.data(), &length)) return "<unreadable>";
    data.resize(length);
    return data;
  }
  static std::string Str(const char* text) { return std::string(text, std::char_traits<char>::length(text) + 1); }
  static std::string List(std::initializer_list<const char*> names) {
    std::string list;
    for (const char* name : names) list += Str(name);
    return list + '\0';
  }
};

}  // namespace os2::prf::test
