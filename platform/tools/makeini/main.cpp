// makeini PROFILE RCFILE: builds or extends the profile PROFILE from the
// resource script RCFILE (both OS/2 paths of the prefix in OS2_PREFIX).
#include <cstdio>

#include "prf/makeini.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: makeini PROFILE RCFILE\n");
    return 1;
  }
  return os2::prf::BuildProfileFromScript(argv[1], argv[2]);
}
