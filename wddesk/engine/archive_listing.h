// One listing of an archive location's names, taken when a backup begins
// and shared by the steps that need to know what is there: the data file
// scan, the leftover clearing and the set count. A shared location may
// hold a hundred thousand data files, and every listing of it reads them
// all; so a backup lists it once, and its later steps look again only at
// the few set files (control, owner and working files, restore scripts),
// one by one.
//
// What other stations do meanwhile is not in the listing: a step that
// relies on it says why that is safe.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dos/os2def.h"

namespace wddesk {

struct ArchiveListing {
  std::string location;                // as the settings give it
  size_t dataFiles = 0;                // "*.DAT" files: counted, not kept
  LONG highestDataFile = -1;           // the highest number among them
  std::vector<std::string> setFiles;   // bare names of every other file
  std::set<std::string> setNames;      // setFiles in upper case

  // Whether a file of that full path (or bare name) was listed among the set files.
  bool Has(std::string_view path) const;
};

// Lists every file of `location` into `listing` (emptied first). 0, or the
// listing's error (3 for a missing location ...).
APIRET ListArchiveLocation(std::string_view location, ArchiveListing& listing);

// The control files a set count after `listing` must look at: those
// listed, and those of the lowest numbers that were free (where the sets
// begun since, this run's own among them, are found). A set made under
// another number is counted by a later run.
std::vector<std::string> ControlFilesSince(const ArchiveListing& listing);

}  // namespace wddesk
