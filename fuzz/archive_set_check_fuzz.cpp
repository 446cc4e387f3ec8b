// The check a restore makes of a control file before it changes anything:
// whatever another station planted in the archive, the check reads inside
// the file, and a set it accepts names a desktop that may be deleted as
// one (never a root, the system directory or what holds a running profile)
// and two profile files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dos/dos.h"
#include "engine/archive_set_check.h"
#include "engine/archive_set_format.h"
#include "engine/deletable_directories.h"
#include "fuzz_prefix.h"
#include "prf/prf.h"
#include "settings/workplace_settings.h"

static std::filesystem::path prefix;

// Data files a planted set may name: two whole profiles.
static void WriteProfileDataFiles() {
  for (const char* name : {"C:\\ARCHIVE\\00000001.DAT", "C:\\ARCHIVE\\00000002.DAT"}) {
    HINI profile = PrfOpenProfile(0, name);
    PrfWriteProfileString(profile, "PM_Workplace", "Key", "value");
    PrfCloseProfile(profile);
  }
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prefix = fuzz::MakeFuzzPrefix();
  std::filesystem::create_directories(prefix / "drives" / "C" / "ARCHIVE");
  WriteProfileDataFiles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteDriveFile(prefix, "ARCHIVE/R0000000.CTL", data, size);
  wddesk::WorkplaceSettings settings;
  settings.SetArchiveLocation("C:\\ARCHIVE");
  std::string what;
  if (wddesk::CheckArchiveSetForRestore(settings, "C:\\ARCHIVE\\R0000000.CTL", what) != NO_ERROR) return 0;
  // Accepted: its header reads as plausible paths.
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    if (line.size() >= wddesk::kControlLineSize) continue;
    wddesk::ControlRecord record;
    const LONG id = wddesk::ParseControlLine(line, record);
    if (id == wddesk::kControlDesktop && !wddesk::PlausibleDesktopPath(record.path)) std::abort();
    if ((id == wddesk::kControlUserProfile || id == wddesk::kControlSystemProfile) &&
        !wddesk::PlausibleProfilePath(record.path))
      std::abort();
  }
  return 0;
}
