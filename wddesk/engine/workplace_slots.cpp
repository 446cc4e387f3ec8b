#include "workplace_slots.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "config_sys.h"
#include "deletable_directories.h"
#include "dos/dos.h"
#include "dos/prefix.h"
#include "file_utilities.h"
#include "operation_report.h"
#include "path_names.h"
#include "prf/prf.h"
#include "restore_marker.h"
#include "settings/workplace_settings.h"
#include "wps/winobject_api.h"

namespace wddesk {
namespace {

// Place numbers of the errors RemovePreviousWorkplace reports.
constexpr ULONG kPlaceUserProfile = 4132;
constexpr ULONG kPlaceSystemProfile = 4149;
constexpr ULONG kPlaceDesktopDirectory = 4166;

// Last-write date and time as one number that orders as they do.
using WriteTime = ULONG;

std::optional<WriteTime> LastWriteOf(std::string_view path) {
  FILESTATUS3 status{};
  if (DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) != NO_ERROR) return std::nullopt;
  const FDATE& d = status.fdateLastWrite;
  const FTIME& t = status.ftimeLastWrite;
  const ULONG date = (ULONG{d.year} << 9) | (ULONG{d.month} << 5) | d.day;
  const ULONG time = (ULONG{t.hours} << 11) | (ULONG{t.minutes} << 5) | t.twosecs;
  return (date << 16) | time;
}

std::array<const std::string*, 3> Members(const WorkplaceSlot& slot) {
  return {&slot.desktopDirectory, &slot.userProfile, &slot.systemProfile};
}

bool SameSlot(const WorkplaceSlot& a, const WorkplaceSlot& b) {
  return SamePath(a.desktopDirectory, b.desktopDirectory) && SamePath(a.userProfile, b.userProfile) &&
         SamePath(a.systemProfile, b.systemProfile);
}

bool SharesANameOfItsKind(const WorkplaceSlot& a, const WorkplaceSlot& b) {
  return SamePath(a.desktopDirectory, b.desktopDirectory) || SamePath(a.userProfile, b.userProfile) ||
         SamePath(a.systemProfile, b.systemProfile);
}

bool IsMemberOf(std::string_view path, const WorkplaceSlot& slot) {
  for (const std::string* member : Members(slot))
    if (!member->empty() && SamePath(path, *member)) return true;
  return false;
}

// What is on the drive of a slot: whether anything, and the newest write.
struct Occupation {
  bool occupied = false;
  WriteTime newest = 0;
};

Occupation OccupationOf(const WorkplaceSlot& slot) {
  Occupation occupation;
  for (const std::string* member : Members(slot)) {
    if (!PathExists(*member)) continue;
    occupation.occupied = true;
    if (std::optional<WriteTime> written = LastWriteOf(*member); written && *written > occupation.newest)
      occupation.newest = *written;
  }
  return occupation;
}

void DeleteMember(HAB hab, const std::string& path, bool isDirectory) {
  Report(hab, kStrDeleting, {path});
  if (isDirectory)
    DeleteDesktopTree(path);
  else
    DeleteProfileFile(path);
}

void EmptySlot(HAB hab, const WorkplaceSlot& slot, const WorkplaceSlot& keep) {
  if (!IsMemberOf(slot.desktopDirectory, keep)) DeleteMember(hab, slot.desktopDirectory, true);
  if (!IsMemberOf(slot.userProfile, keep)) DeleteMember(hab, slot.userProfile, false);
  if (!IsMemberOf(slot.systemProfile, keep)) DeleteMember(hab, slot.systemProfile, false);
}

WorkplaceSlot SlotOf(const std::optional<std::string>& desktop, const std::optional<std::string>& user,
                     const std::optional<std::string>& system) {
  return {desktop.value_or(""), user.value_or(""), system.value_or("")};
}

std::vector<WorkplaceSlot> Candidates(const WorkplaceSettings& settings, const WorkplaceSlot& image,
                                      const WorkplaceSlot& running) {
  std::vector<WorkplaceSlot> candidates;
  const WorkplaceSlot defaults = DefaultSlot();
  const bool runningUsesADefaultName = SharesANameOfItsKind(defaults, running);
  if (settings.ReuseDefaultNames() && !runningUsesADefaultName) candidates.push_back(defaults);
  candidates.push_back(image);
  const ULONG generated = std::min<ULONG>(settings.MaxWorkplaces(), kMaxWorkplaceSlots);
  for (ULONG number = 0; number < generated; ++number) candidates.push_back(GeneratedSlot(image, number));
  return candidates;
}

struct Choice {
  WorkplaceSlot slot;
  bool occupied = false;
};

// The profiles CONFIG.SYS names for the next system start, as a slot
// without a desktop directory of its own.
WorkplaceSlot BootSlot() {
  const BootProfiles boot = ReadBootProfiles();
  return {"", boot.userProfile, boot.systemProfile};
}

// Neither the running workplace nor the profiles the next system start
// takes are ever emptied: CONFIG.SYS can name another pair than the one
// running (a switch that kept CONFIG.SYS, a restore ended before it
// rewrote it), and a restore killed while it refilled that slot would
// leave the machine to start on profiles deleted or half written.
bool InUse(const WorkplaceSlot& candidate, const WorkplaceSlot& running, const WorkplaceSlot& boot) {
  return SharesANameOfItsKind(candidate, running) || SharesANameOfItsKind(candidate, boot);
}

std::optional<Choice> Choose(HAB hab, const std::vector<WorkplaceSlot>& candidates, const WorkplaceSlot& image,
                             const WorkplaceSlot& running) {
  const WorkplaceSlot boot = BootSlot();
  std::optional<Choice> oldest;
  WriteTime oldestTime = 0;
  for (const WorkplaceSlot& candidate : candidates) {
    if (InUse(candidate, running, boot)) continue;
    // What a killed restore left half-filled is no workplace: emptied, the
    // slot is free again.
    if (LeftByGoneRestore(candidate.desktopDirectory)) EmptySlot(hab, candidate, running);
    const Occupation occupation = OccupationOf(candidate);
    if (SameSlot(candidate, image)) return Choice{candidate, occupation.occupied};
    if (!occupation.occupied) return Choice{candidate, false};
    if (!oldest || occupation.newest < oldestTime) {
      oldest = Choice{candidate, true};
      oldestTime = occupation.newest;
    }
  }
  return oldest;
}

ULONG QueryShellObject(const std::string& path) { return WinQueryObject(path.c_str()); }

// Makes the desktop directory (names converted as its file system needs),
// asks the shell for its object, and removes it again. `taken` tells
// whether the shell gave it one; the result is the error of the shell's
// profile write when it could not record the object (a drive too full for
// the handle table is no missing shell).
APIRET AskShellForDesktop(const std::string& desktopDirectory, bool& taken) {
  taken = false;
  std::string path = desktopDirectory + "\\";
  if (CreatePath(path) != NO_ERROR) return NO_ERROR;
  path.pop_back();
  os2::prf::TakeProfileWriteError();
  const ULONG object = QueryShellObject(path);
  const APIRET writeError = os2::prf::TakeProfileWriteError();
  // Only the empty directory just made goes: a tree that was there already
  // (one that could not be cleared) stays.
  DosDeleteDir(path);
  taken = object != 0;
  return taken ? NO_ERROR : writeError;
}

}  // namespace

char SlotDigit(ULONG number) {
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  return kDigits[number % kMaxWorkplaceSlots];
}

WorkplaceSlot DefaultSlot() {
  return {OnBootDrive("\\Desktop"), OnBootDrive("\\OS2\\OS2.INI"), OnBootDrive("\\OS2\\OS2SYS.INI")};
}

static std::string Renamed(std::string_view path, std::string_view fileName, char digit) {
  const PathParts parts = SplitPath(path);
  return parts.directory + std::string(fileName) + digit + parts.extension;
}

WorkplaceSlot GeneratedSlot(const WorkplaceSlot& image, ULONG number) {
  const char digit = SlotDigit(number);
  return {Renamed(image.desktopDirectory, "Desktop", digit), Renamed(image.userProfile, "OS2", digit),
          Renamed(image.systemProfile, "OS2SYS", digit)};
}

APIRET ChooseWorkplaceSlot(std::string& desktopDirectory, std::string& userProfile, std::string& systemProfile,
                           BOOL create) {
  const WorkplaceSettings& settings = TheWorkplaceSettings();
  const HAB hab = settings.OperationAnchor();
  const WorkplaceSlot image = SlotOf(settings.DesktopDirectory(), settings.UserProfile(), settings.SystemProfile());
  const WorkplaceSlot running = SlotOf(settings.PreviousDesktopDirectory(), settings.PreviousUserProfile(),
                                       settings.PreviousSystemProfile());
  std::optional<Choice> choice = Choose(hab, Candidates(settings, image, running), image, running);
  if (!choice) return ERROR_CANNOT_MAKE;
  if (choice->occupied) EmptySlot(hab, choice->slot, WorkplaceSlot{});
  bool taken = true;
  if (create) {
    if (APIRET rc = AskShellForDesktop(choice->slot.desktopDirectory, taken)) return rc;
  }
  if (!taken) {
    Report(hab, kStrShellNotAvailable);
    choice = Choice{image, true};
    EmptySlot(hab, image, running);
  }
  desktopDirectory = choice->slot.desktopDirectory;
  userProfile = choice->slot.userProfile;
  systemProfile = choice->slot.systemProfile;
  return NO_ERROR;
}

APIRET ChooseConfigCopy(std::string& name) {
  APIRET lastError = NO_ERROR;
  std::optional<std::string> oldest;
  WriteTime oldestTime = 0;
  for (ULONG n = 0; n < kConfigCopies; ++n) {
    const std::string copy = OnBootDrive("\\CONFIG.WD") + static_cast<char>('0' + n);
    FILESTATUS3 status{};
    const APIRET rc = DosQueryPathInfo(copy, FIL_STANDARD, &status, sizeof status);
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) {
      name = copy;
      return NO_ERROR;
    }
    if (rc != NO_ERROR) {
      lastError = rc;
      continue;
    }
    const WriteTime written = *LastWriteOf(copy);
    if (!oldest || written < oldestTime) {
      oldest = copy;
      oldestTime = written;
    }
  }
  if (!oldest) return lastError;
  name = *oldest;
  return NO_ERROR;
}

APIRET RemovePreviousWorkplace(HAB hab) {
  WorkplaceSettings& settings = TheWorkplaceSettings();
  settings.SetOperationAnchor(hab);
  Report(hab, kStrRemovingImage);
  APIRET lastError = NO_ERROR;
  auto remove = [&](const std::optional<std::string>& previous, const std::optional<std::string>& current,
                    bool isDirectory, ULONG place, void (WorkplaceSettings::*forget)(std::optional<std::string_view>)) {
    if (!IsSet(previous) || (current && SamePath(*previous, *current))) return;
    const std::string path = *previous;
    Report(hab, kStrDeleting, {path});
    if (APIRET rc = isDirectory ? DeleteDesktopTree(path) : DeleteProfileFile(path)) {
      ReportError(hab, rc, place);
      lastError = rc;
    }
    (settings.*forget)("");
  };
  remove(settings.PreviousUserProfile(), settings.UserProfile(), false, kPlaceUserProfile,
         &WorkplaceSettings::SetPreviousUserProfile);
  remove(settings.PreviousSystemProfile(), settings.SystemProfile(), false, kPlaceSystemProfile,
         &WorkplaceSettings::SetPreviousSystemProfile);
  remove(settings.PreviousDesktopDirectory(), settings.DesktopDirectory(), true, kPlaceDesktopDirectory,
         &WorkplaceSettings::SetPreviousDesktopDirectory);
  Report(hab, kStrImageRemoved);
  return lastError;
}

}  // namespace wddesk
