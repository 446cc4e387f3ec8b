// A second process for the installer tests: loads the module named as its
// argument, says "loaded" on stdout and keeps it loaded until it is ended.
#include <unistd.h>

#include <cstdio>

#include "dos/dos.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  char failure[260] = {};
  HMODULE module = 0;
  if (APIRET rc = DosLoadModule(failure, sizeof failure, argv[1], &module)) {
    std::fprintf(stderr, "module_holder: %s: error %u\n", failure, static_cast<unsigned>(rc));
    return 1;
  }
  std::printf("loaded\n");
  std::fflush(stdout);
  for (;;) ::pause();
}
