// Owner files of sets in the making come from the archive location, which
// every station sharing it writes: whatever one holds, reading it and
// clearing the location's leftovers stay inside it, and a set whose owner
// is not a gone process of this host is never touched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "engine/archive_leftovers.h"
#include "fuzz_prefix.h"
#include "settings/workplace_settings.h"

static std::filesystem::path prefix;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prefix = fuzz::MakeFuzzPrefix();
  std::filesystem::create_directories(prefix / "drives" / "C" / "ARCHIVE");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path archive = prefix / "drives" / "C" / "ARCHIVE";
  fuzz::WriteDriveFile(prefix, "ARCHIVE/R0000001.$OW", data, size);
  fuzz::WriteDriveFile(prefix, "ARCHIVE/R0000001.CTL", nullptr, 0);
  fuzz::WriteDriveFile(prefix, "ARCHIVE/R0000001.$CT", nullptr, 0);
  const bool gone = wddesk::OwnerIsGone(wddesk::ReadSetOwner("C:\\ARCHIVE\\R0000001.$OW"));
  wddesk::WorkplaceSettings settings;
  settings.SetArchiveLocation("C:\\ARCHIVE");
  wddesk::ClearArchiveLeftovers(settings);
  if (!gone && !std::filesystem::exists(archive / "R0000001.$CT")) std::abort();
  return 0;
}
