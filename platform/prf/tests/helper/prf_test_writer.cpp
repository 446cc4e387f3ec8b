// A second process for the profile tests, on the prefix in OS2_PREFIX:
//   prf_test_writer write TAG COUNT   writes COUNT keys TAG.0 ... into the
//                                     running user profile, application Race
//   prf_test_writer get APP KEY       prints the running user profile's value
#include <cstdio>
#include <cstdlib>
#include <string>

#include "prf/prf.h"

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "write" && argc == 4) {
    int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
      std::string key = std::string(argv[2]) + "." + std::to_string(i);
      if (!PrfWriteProfileString(HINI_USERPROFILE, "Race", key.c_str(), key.c_str())) return 1;
    }
    return 0;
  }
  if (mode == "get" && argc == 4) {
    char value[256];
    if (PrfQueryProfileString(HINI_USERPROFILE, argv[2], argv[3], nullptr, value, sizeof value) == 0) return 1;
    std::fputs(value, stdout);
    return 0;
  }
  return 2;
}
