// A second process for the shared archive location test: backs up one
// desktop directory into C:\ARCHIVE of the prefix in OS2_PREFIX, a given
// number of times. Usage: backup_runner DESKTOP COUNT. Exit code 0 when
// every backup succeeded, 1 otherwise.
#include <cstdio>
#include <cstdlib>

#include "engine/image_backup.h"
#include "settings/workplace_settings.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int count = std::atoi(argv[2]);
  HAB hab = WinInitialize(0);
  for (int i = 0; i < count; ++i) {
    wddesk::WorkplaceSettings settings;
    settings.SetArchiveLocation("C:\\ARCHIVE");
    settings.SetMaxGenerations(1000);
    settings.SetDesktopDirectory(argv[1]);
    if (APIRET rc = wddesk::BackupImage(settings, hab)) {
      std::fprintf(stderr, "backup %d of %s failed: %u\n", i, argv[1], rc);
      return 1;
    }
  }
  WinTerminate(hab);
  return 0;
}
