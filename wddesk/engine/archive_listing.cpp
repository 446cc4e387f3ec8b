#include "archive_listing.h"

#include <algorithm>

#include "archive_set_format.h"
#include "dos/name_listing.h"
#include "dos/paths.h"
#include "path_names.h"

namespace wddesk {

namespace {

// Free numbers looked at beyond those listed: a set begun since the
// listing takes the lowest free number, so these hold this run's own set
// and those other stations began meanwhile, unless many more began.
constexpr ULONG kFreeNumbersLookedAt = 32;

std::string_view ExtensionOf(std::string_view name) {
  const size_t dot = name.find_last_of('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

std::string_view BareName(std::string_view path) {
  const size_t separator = path.find_last_of("\\:");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace

bool ArchiveListing::Has(std::string_view path) const {
  return setNames.count(os2::dos::UpperName(BareName(path))) != 0;
}

APIRET ListArchiveLocation(std::string_view location, ArchiveListing& listing) {
  listing = ArchiveListing{};
  listing.location = location;
  // Nearly every name is a data file's: those are only counted.
  return os2::dos::ForEachFileName(JoinPath(location, "*.*"), [&](std::string_view name) {
    if (os2::dos::NamesEqual(ExtensionOf(name), "DAT")) {
      ++listing.dataFiles;
      listing.highestDataFile = std::max(listing.highestDataFile, DataFileNumberOf(name));
      return;
    }
    listing.setNames.insert(os2::dos::UpperName(name));
    listing.setFiles.emplace_back(name);
  });
}

std::vector<std::string> ControlFilesSince(const ArchiveListing& listing) {
  std::vector<std::string> controls;
  for (const std::string& name : listing.setFiles)
    if (os2::dos::NamesEqual(ExtensionOf(name), "CTL")) controls.push_back(JoinPath(listing.location, name));
  ULONG free = 0;
  for (ULONG number = 0; number <= kMaxArchiveSetNumber && free < kFreeNumbersLookedAt; ++number) {
    const std::string name = ControlFileName(number);
    if (listing.Has(name)) continue;
    controls.push_back(JoinPath(listing.location, name));
    ++free;
  }
  return controls;
}

}  // namespace wddesk
