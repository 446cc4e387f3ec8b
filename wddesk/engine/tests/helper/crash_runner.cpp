// A second process for the crash test, killed at random points while it
// works on the prefix in OS2_PREFIX. Usage:
//   crash_runner backup            backs the running workplace (and
//                                  CONFIG.SYS) up into C:\ARCHIVE
//   crash_runner restore CTLFILE   restores that set and makes it the
//                                  running workplace, CONFIG.SYS updated
// Exit code 0 when the operation succeeded, 1 otherwise, 2 bad arguments.
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/image_backup.h"
#include "engine/image_restore.h"
#include "engine/object_handles.h"
#include "dos/dos.h"
#include "prf/prf.h"
#include "settings/workplace_settings.h"

namespace {

constexpr char kArchive[] = "C:\\ARCHIVE";

int Backup(HAB hab) {
  char user[CCHMAXPATH] = {}, system[CCHMAXPATH] = {}, desktop[CCHMAXPATH] = {};
  PRFPROFILE names{sizeof user, user, sizeof system, system};
  ULONG size = sizeof desktop;
  if (!PrfQueryProfile(hab, &names) || wddesk::QueryDesktopDirectory(&size, desktop) == 0) return 1;
  wddesk::WorkplaceSettings settings;
  settings.SetArchiveLocation(kArchive);
  settings.SetMaxGenerations(1000);
  settings.SetDesktopDirectory(desktop);
  settings.SetUserProfile(user);
  settings.SetSystemProfile(system);
  settings.AppendAdditionalFile("C:\\CONFIG.SYS");
  return wddesk::BackupImage(settings, hab) == NO_ERROR ? 0 : 1;
}

int Restore(HAB hab, std::string_view controlFile) {
  wddesk::WorkplaceSettings& settings = wddesk::TheWorkplaceSettings();
  settings.SetArchiveLocation(kArchive);
  settings.SetUpdateConfigSys(TRUE);
  return wddesk::RestoreImage(hab, controlFile) == NO_ERROR ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (!((mode == "backup" && argc == 2) || (mode == "restore" && argc == 3))) {
    std::fprintf(stderr, "usage: crash_runner backup | crash_runner restore CTLFILE\n");
    return 2;
  }
  HAB hab = WinInitialize(0);
  const int result = mode == "backup" ? Backup(hab) : Restore(hab, argv[2]);
  WinTerminate(hab);
  return result;
}
