// A second process for the shared archive location tests: backs up one
// desktop directory into C:\ARCHIVE of the prefix in OS2_PREFIX, a given
// number of times (0: until killed), keeping GENERATIONS sets (default
// 1000). Usage: backup_runner DESKTOP COUNT [GENERATIONS]. Exit code 0 when
// every backup succeeded, 1 otherwise.
#include <cstdio>
#include <cstdlib>

#include "engine/image_backup.h"
#include "settings/workplace_settings.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  const int count = std::atoi(argv[2]);
  const int generations = argc == 4 ? std::atoi(argv[3]) : 1000;
  HAB hab = WinInitialize(0);
  for (int i = 0; count == 0 || i < count; ++i) {
    wddesk::WorkplaceSettings settings;
    settings.SetArchiveLocation("C:\\ARCHIVE");
    settings.SetMaxGenerations(generations);
    settings.SetDesktopDirectory(argv[1]);
    if (APIRET rc = wddesk::BackupImage(settings, hab)) {
      std::fprintf(stderr, "backup %d of %s failed: %u\n", i, argv[1], rc);
      return 1;
    }
  }
  WinTerminate(hab);
  return 0;
}
